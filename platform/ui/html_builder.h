#pragma once
// Writes a component's markup into a RenderTree. Every text and attribute
// value is data, never markup: the web view receives them as DOM text nodes
// and attribute values, so `<script>` or quotes in a file name stay text.
// Only TrustedMarkup (compile-time constants) is inserted as markup.
//
//   void Render(HtmlBuilder& html) override {
//       html.Open("button").Attr("class", "primary").BoolAttr("disabled", busy_)
//           .OnClick([this] { return SaveAsync(); })   // may return QCoro::Task<>
//           .Text(caption_)
//           .Close();
//       html.Open("input").Attr("type", "text").Value(prompt_)
//           .OnInput([this](const UiEvent& e) { prompt_ = e.ValueOrEmpty(); }).Close();
//       html.Child(body_);   // another component, rendered in place
//   }
//
// Attributes, properties and handlers belong to the element just opened and
// must come before its first child. Every Open needs its Close.
// Handlers are called on the main thread while the component is alive; the
// renderer keeps the component (and the handler) alive until an asynchronous
// handler's task completes, so handlers may capture `this`.
#include "platform/ui/render_tree.h"
#include "platform/ui/trusted_markup.h"
#include "platform/ui/ui_string.h"

#include <QCoroTask>

#include <concepts>
#include <memory>
#include <type_traits>
#include <vector>

namespace quorvel::platform {

class HtmlBuilder {
public:
    // The renderer passes its cache so literals are converted once; without
    // one every text is a QString of its own.
    explicit HtmlBuilder(RenderTree& tree, LiteralCache* literals = nullptr);

    HtmlBuilder& Open(UiString tag);
    HtmlBuilder& Close();

    HtmlBuilder& Attr(UiString name, UiString value);
    // An attribute without value, present only while `present` holds
    // (disabled, hidden, aria flags...).
    HtmlBuilder& BoolAttr(UiString name, bool present);
    // DOM properties. Written to the page only when the rendered value
    // changed since the previous render, so typing is never overwritten.
    HtmlBuilder& Value(UiString value);
    HtmlBuilder& Checked(bool checked);

    HtmlBuilder& Text(UiString text);
    HtmlBuilder& Markup(TrustedMarkup markup);
    // Convenience: <tag>text</tag>.
    HtmlBuilder& Element(UiString tag, UiString text);

    // Event handlers: callables taking `const UiEvent&` or nothing, returning
    // void or QCoro::Task<>.
    template <typename F>
    HtmlBuilder& On(UiString type, F handler);
    template <typename F>
    HtmlBuilder& OnClick(F handler) { return On(QStringLiteral("click"), std::move(handler)); }
    template <typename F>
    HtmlBuilder& OnChange(F handler) { return On(QStringLiteral("change"), std::move(handler)); }
    template <typename F>
    HtmlBuilder& OnInput(F handler) { return On(QStringLiteral("input"), std::move(handler)); }
    template <typename F>
    HtmlBuilder& OnKeyDown(F handler) { return On(QStringLiteral("keydown"), std::move(handler)); }
    // The focus moved from inside the element to elsewhere in the page; not
    // when the window lost it, so the focus is still inside when it comes back.
    template <typename F>
    HtmlBuilder& OnFocusOut(F handler) { return On(QStringLiteral("focusout"), std::move(handler)); }

    // Renders another component here, as part of this tree.
    HtmlBuilder& Child(const std::shared_ptr<Component>& child);

    // Checks that every element was closed; the renderer calls it.
    void Finish();
    // Components whose Render ran into this tree, in order.
    const std::vector<std::shared_ptr<Component>>& RenderedComponents() const { return rendered_; }

private:
    QString Resolve(UiString text);
    // Resolves and checks a tag, attribute or event name.
    QString ResolveName(UiString name, const char* what);
    HtmlBuilder& AddHandler(UiString type, EventHandler handler);
    VNode& OpenElementForAttributes(const char* what);
    std::uint32_t AddLeaf(NodeKind kind, QString content);

    RenderTree& tree_;
    LiteralCache* literals_;
    std::vector<std::uint32_t> open_;
    bool attributesOpen_ = false;
    std::vector<std::weak_ptr<Component>> owners_;
    std::vector<std::shared_ptr<Component>> rendered_;
};

template <typename F>
HtmlBuilder& HtmlBuilder::On(UiString type, F handler) {
    EventHandler entry;
    if constexpr (std::invocable<F&, const UiEvent&>) {
        using R = std::invoke_result_t<F&, const UiEvent&>;
        if constexpr (std::is_void_v<R>)
            entry.Sync = std::move(handler);
        else
            entry.Async = std::move(handler);
    } else {
        static_assert(std::invocable<F&>, "a handler takes `const UiEvent&` or nothing");
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>)
            entry.Sync = [handler = std::move(handler)](const UiEvent&) mutable { handler(); };
        else
            entry.Async = [handler = std::move(handler)](const UiEvent&) mutable { return handler(); };
    }
    return AddHandler(type, std::move(entry));
}

}  // namespace quorvel::platform
