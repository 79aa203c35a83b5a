#pragma once
// Renders components without a web view, for component tests: render a root,
// find elements with simple selectors, fire events as the page would, and
// let the dispatcher settle.
//
//   TestRenderer ui;
//   auto page = std::make_shared<MyPage>(...);
//   ui.Render(page);
//   ui.Click(ui.Find("button.save"));
//   ui.Settle();
//   EXPECT_EQ(ui.Find("#status").Text(), "Saved");
//
// Selectors are one compound selector: tag, #id, .class, [attr] and
// [attr=value] in any combination ("button.primary[disabled]").
// Patches are acknowledged on the next turn of the event loop, as the page
// would, so after-render steps run during Settle(). Escaped errors are
// collected in Errors() instead of being logged.
#include "platform/ui/component.h"
#include "platform/ui/patch_sink.h"
#include "platform/ui/renderer.h"
#include "platform/ui/ui_event.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel::test {

class TestRenderer;

// An element of the current render, found by its node id (stable while its
// position in the tree holds).
class Element {
public:
    Element(const TestRenderer* ui, std::uint32_t id) : ui_(ui), id_(id) {}

    bool Exists() const;
    std::uint32_t Id() const { return id_; }
    QString Tag() const;
    QString Text() const;
    QString Html() const;
    std::optional<QString> Attribute(const QString& name) const;
    bool Has(const QString& attribute) const { return Attribute(attribute).has_value(); }
    bool HasClass(const QString& name) const;
    std::optional<QString> Value() const;
    std::optional<bool> Checked() const;

private:
    std::uint32_t Index() const;  // throws when the element is gone
    const TestRenderer* ui_;
    std::uint32_t id_;
};

class TestRenderer : public platform::PatchSink {
public:
    TestRenderer();
    ~TestRenderer() override;

    platform::Renderer& Renderer() { return renderer_; }
    const platform::RenderTree& Tree() const { return renderer_.Tree(); }

    // Sets the root, initialises and renders it, and settles.
    void Render(std::shared_ptr<platform::Component> root);
    // Runs queued work (renders, acknowledgements, resumed handlers) until
    // nothing is pending.
    void Settle();
    // Settles repeatedly until `done` holds; throws after `timeout`.
    void SettleUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    QString Markup() const;
    Element Find(const QString& selector) const;  // throws when nothing matches
    std::optional<Element> TryFind(const QString& selector) const;
    std::vector<Element> FindAll(const QString& selector) const;
    // The first match whose text content equals `text`.
    Element FindByText(const QString& selector, const QString& text) const;

    // Each fires the DOM event on the element and settles.
    void Click(const Element& element);
    void Change(const Element& element, const QString& value);
    void ChangeChecked(const Element& element, bool checked);
    void ChangeWithoutValue(const Element& element);
    void Input(const Element& element, const QString& value);
    void KeyDown(const Element& element, const QString& key);
    void ChooseFiles(const Element& element, std::vector<std::shared_ptr<platform::IBrowserFile>> files);
    void Fire(const Element& element, platform::UiEvent event);

    // Text typed into a box that keeps the focus: a text box reports on its
    // change event, when it loses the focus, so the page has not seen it.
    // ReportTyped fires that change, without settling, as the bridge script
    // does when asked for the focused box's text; then nothing is pending.
    void TypeAndStay(const Element& element, const QString& value);
    void ReportTyped();

    const QStringList& Patches() const { return patches_; }
    const QStringList& Errors() const { return errors_; }

    void SendPatch(quint64 batch, const QString& patch) override;

    static platform::UiEvent MakeEvent(const char* type);

private:
    platform::Renderer renderer_;
    QStringList patches_;
    QStringList errors_;
    std::optional<std::pair<std::uint32_t, QString>> typed_;
};

}  // namespace quorvel::test
