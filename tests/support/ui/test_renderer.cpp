/*
 * Drives the component renderer without a browser. The test renderer is itself the sink: it keeps
 * patches as text and acknowledges them from the event loop, which Settle turns so that follow-up
 * renders can happen. Queries parse a small part of CSS and walk the render tree; the elements
 * they return hold an id and look up their node at each access. Fire sends an event and settles,
 * while TypeAndStay and ReportTyped separate typing from its report.
 */
#include "support/ui/test_renderer.h"

#include "base/error_text.h"
#include "platform/ui/html_serializer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <stdexcept>

namespace quorvel::test {
namespace {

using platform::NodeKind;

using platform::RenderTree;

struct Selector {
    QString Tag;
    std::vector<std::pair<QString, std::optional<QString>>> Attributes;
    QStringList Classes;
};

// Reads one compound selector: input.wide[type="text"] gives the tag input, the class wide and the
// attribute type with value text. Spaces, commas and colons between parts throw, so there are no
// descendants, lists or pseudo-classes.
Selector Parse(const QString& text) {
    Selector selector;
    qsizetype i = 0;
    // Shares i with the loop below, so reading a name also moves past it. It gives an empty text
    // when no name follows, which leaves Tag empty for a selector such as [disabled].
    const auto name = [&] {
        const auto start = i;
        while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'-' || text[i] == u'_')) ++i;
        return text.mid(start, i - start);
    };
    selector.Tag = name();
    while (i < text.size()) {
        const auto c = text[i++];
        if (c == u'#') {
            selector.Attributes.emplace_back(QStringLiteral("id"), name());
        } else if (c == u'.') {
            selector.Classes << name();
        } else if (c == u'[') {
            const auto close = text.indexOf(u']', i);
            if (close < 0) throw std::invalid_argument("unclosed [ in selector " + text.toStdString());
            const auto inner = text.mid(i, close - i);
            i = close + 1;
            const auto equals = inner.indexOf(u'=');
            if (equals < 0) {
                // No value means that the attribute only has to be present.
                selector.Attributes.emplace_back(inner, std::nullopt);
            } else {
                auto value = inner.mid(equals + 1);
                if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')) value = value.mid(1, value.size() - 2);
                selector.Attributes.emplace_back(inner.left(equals), value);
            }
        } else {
            throw std::invalid_argument("unsupported selector " + text.toStdString());
        }
    }
    return selector;
}

// Every part given must hold, and an empty tag fits any element. Tags compare without regard to
// case, attribute values and classes with it.
bool Matches(const RenderTree& tree, std::uint32_t index, const Selector& selector) {
    const auto& node = tree.Nodes[index];
    if (node.Kind != NodeKind::Element) return false;
    if (!selector.Tag.isEmpty() && node.Name.compare(selector.Tag, Qt::CaseInsensitive) != 0) return false;
    for (const auto& [name, value] : selector.Attributes) {
        const auto* actual = tree.Attribute(index, name);
        if (!actual || (value && *actual != *value)) return false;
    }
    if (!selector.Classes.isEmpty()) {
        const auto* classes = tree.Attribute(index, u"class");
        if (!classes) return false;
        // Whole names are compared, so .btn fits "btn primary" but not "btn-large".
        const auto present = classes->split(u' ', Qt::SkipEmptyParts);
        for (const auto& wanted : selector.Classes)
            if (!present.contains(wanted)) return false;
    }
    return true;
}

}  // namespace

bool Element::Exists() const {
    return ui_->Tree().IndexOfId(id_) != RenderTree::npos;
}

// An index is good for the current tree only, so it is looked up by id each time and must not be
// kept across a render.
std::uint32_t Element::Index() const {
    const auto index = ui_->Tree().IndexOfId(id_);
    if (index == RenderTree::npos) throw std::logic_error("the element is no longer rendered");
    return index;
}

QString Element::Tag() const {
    return ui_->Tree().Nodes[Index()].Name;
}

QString Element::Text() const {
    return ui_->Tree().TextContent(Index());
}

QString Element::Html() const {
    return platform::ToHtml(ui_->Tree(), Index());
}

std::optional<QString> Element::Attribute(const QString& name) const {
    const auto* value = ui_->Tree().Attribute(Index(), name);
    return value ? std::optional<QString>(*value) : std::nullopt;
}

bool Element::HasClass(const QString& name) const {
    const auto classes = Attribute(QStringLiteral("class"));
    return classes && classes->split(u' ', Qt::SkipEmptyParts).contains(name);
}

std::optional<QString> Element::Value() const {
    const auto& node = ui_->Tree().Nodes[Index()];
    return node.HasValue ? std::optional<QString>(node.Value) : std::nullopt;
}

std::optional<bool> Element::Checked() const {
    const auto& node = ui_->Tree().Nodes[Index()];
    // Negative means the node has no checked state; otherwise 1 is checked and 0 is not.
    return node.Checked < 0 ? std::nullopt : std::optional<bool>(node.Checked == 1);
}

TestRenderer::TestRenderer() {
    // Set before the sink is ready, so an error from the very first render is collected too.
    renderer_.SetErrorHook([this](const QString& where, std::exception_ptr error) {
        errors_ << where + QStringLiteral(": ") + DescribeError(error);
    });
    renderer_.SetSink(this);
    renderer_.OnSinkReady();
}

TestRenderer::~TestRenderer() {
    // Detaches the sink before the members it writes to are destroyed.
    renderer_.SetSink(nullptr);
}

void TestRenderer::SendPatch(quint64 batch, const QString& patch) {
    patches_ << patch;
    // Acknowledges in a later turn of the event loop, not inside the renderer's own call. With the
    // renderer as context object, the timer is dropped if the renderer goes first.
    QTimer::singleShot(0, &renderer_, [this, batch] { renderer_.OnPatchApplied(batch); });
}

void TestRenderer::Render(std::shared_ptr<platform::Component> root) {
    renderer_.SetRoot(std::move(root));
    Settle();
}

void TestRenderer::Settle() {
    // A few turns: a render's acknowledgement runs after-render steps, which
    // may ask for another render.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents leaves deleteLater objects alone, so their deletion is sent separately.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        renderer_.RenderIfPending();
    }
}

// Settles before the first check, so a condition that already holds returns without looking at the
// clock. Throws when the time is up.
void TestRenderer::SettleUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    Settle();
    while (!done()) {
        if (clock.elapsed() > timeout.count()) throw std::runtime_error("timed out settling the component UI");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        Settle();
    }
}

QString TestRenderer::Markup() const {
    return platform::ToHtml(Tree());
}

std::vector<Element> TestRenderer::FindAll(const QString& selector) const {
    const auto parsed = Parse(selector);
    std::vector<Element> found;
    const auto& tree = Tree();
    // Goes through the nodes in index order, so TryFind and Find return the match with the lowest
    // index.
    for (std::uint32_t i = 0; i < tree.Nodes.size(); ++i)
        if (Matches(tree, i, parsed)) found.emplace_back(this, tree.Ids[i]);
    return found;
}

std::optional<Element> TestRenderer::TryFind(const QString& selector) const {
    auto all = FindAll(selector);
    return all.empty() ? std::nullopt : std::optional<Element>(all.front());
}

Element TestRenderer::Find(const QString& selector) const {
    if (auto found = TryFind(selector)) return *found;
    // The whole markup goes into the message, so a failed lookup shows what was rendered instead.
    throw std::runtime_error("no element matches " + selector.toStdString() + " in " + Markup().toStdString());
}

Element TestRenderer::FindByText(const QString& selector, const QString& text) const {
    for (const auto& element : FindAll(selector))
        if (element.Text() == text) return element;
    throw std::runtime_error("no " + selector.toStdString() + " with text " + text.toStdString());
}

void TestRenderer::Fire(const Element& element, platform::UiEvent event) {
    // A test may still hold an element that a later render removed.
    if (!element.Exists()) throw std::logic_error("the element is no longer rendered");
    renderer_.DispatchEvent(element.Id(), std::move(event));
    // The caller sees the tree as it is after the handlers and the renders they asked for.
    Settle();
}

// Sends no event, only remembers the text for ReportTyped. There is one slot, so a second call
// replaces the first.
void TestRenderer::TypeAndStay(const Element& element, const QString& value) {
    if (!element.Exists()) throw std::logic_error("the element is no longer rendered");
    typed_.emplace(element.Id(), value);
}

void TestRenderer::ReportTyped() {
    // The slot is emptied before the dispatch, so a handler that leads back here reports nothing
    // twice. Unlike Fire, this does not settle; the caller has to.
    auto typed = std::exchange(typed_, std::nullopt);
    if (!typed) return;
    auto event = MakeEvent("change");
    event.Value = typed->second;
    renderer_.DispatchEvent(typed->first, std::move(event));
}

platform::UiEvent TestRenderer::MakeEvent(const char* type) {
    platform::UiEvent event;
    event.Type = QString::fromLatin1(type);
    return event;
}

void TestRenderer::Click(const Element& element) {
    Fire(element, MakeEvent("click"));
}

void TestRenderer::Change(const Element& element, const QString& value) {
    auto event = MakeEvent("change");
    event.Value = value;
    Fire(element, std::move(event));
}

// Sets only the checked state and leaves the event's value at its default.
void TestRenderer::ChangeChecked(const Element& element, bool checked) {
    auto event = MakeEvent("change");
    event.Checked = checked;
    Fire(element, std::move(event));
}

void TestRenderer::ChangeWithoutValue(const Element& element) {
    Fire(element, MakeEvent("change"));
}

void TestRenderer::Input(const Element& element, const QString& value) {
    auto event = MakeEvent("input");
    event.Value = value;
    Fire(element, std::move(event));
}

void TestRenderer::KeyDown(const Element& element, const QString& key) {
    auto event = MakeEvent("keydown");
    event.Key = key;
    Fire(element, std::move(event));
}

// The files travel in the change event itself, and an empty list is passed on as it is.
void TestRenderer::ChooseFiles(const Element& element, std::vector<std::shared_ptr<platform::IBrowserFile>> files) {
    auto event = MakeEvent("change");
    event.Files = std::move(files);
    Fire(element, std::move(event));
}

}  // namespace quorvel::test
