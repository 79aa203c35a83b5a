/*
 * Keeps the state of a test page in plain fields and writes it all out again on each render, so
 * that a test can act on a control and read the outcome from a paragraph with a fixed id. Event
 * handlers change the fields, and the next render shows them. Two handlers are coroutines, one
 * hashing a chosen file and one calling a script; both clear the previous outcome before their
 * first await and turn expected failures into text on the page.
 */
#include "contract_page.h"

#include "contract_layouts.h"
#include "platform/ui/binding.h"
#include "platform/ui/browser_file.h"
#include "platform/ui/html_builder.h"

#include <QCryptographicHash>
#include <QJsonObject>

namespace quorvel::test {

using platform::BindOn;
using platform::HtmlBuilder;
using platform::UiEvent;

ContractPage::ContractPage(platform::NavigationManager& navigation, platform::IJSRuntime& js,
                           std::shared_ptr<ErrorLog> errors, bool ticking)
    : navigation_(navigation), js_(js), errors_(std::move(errors)), ticking_(ticking) {
    // Only the interval is set here; the timer starts during initialization, and only for a
    // ticking page.
    ticker_.setInterval(200);
}

QCoro::Task<> ContractPage::OnInitializedAsync() {
    if (ticking_) {
        // The timer belongs to the page and stops with it.
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            ++ticks_;
            // A timer tick is not an event from the page, so the new count has to be announced for
            // it to be rendered.
            StateHasChanged();
        });
        ticker_.start();
    }
    co_return;
}

QCoro::Task<> ContractPage::OnAfterRenderAsync(bool firstRender) {
    ++afterRenders_;
    // Counted apart from the total, so a test can check that later renders are not reported as
    // first ones.
    if (firstRender) ++firstRenders_;
    co_return;
}

QCoro::Task<> ContractPage::DisposeAsync() {
    // Stopped first, so that no further tick asks for a render of a disposed page.
    ticker_.stop();
    disposedSeen_ = true;
    co_return;
}

void ContractPage::Render(HtmlBuilder& html) {
    html.Open("h1").Text("Contract").Close();
    // The same text goes into an attribute and into the element's content, since each needs its
    // own escaping: a double quote can end an attribute, and a "<" can open a tag.
    html.Open("p").Attr("id", "hostile").Attr("title", QString::fromUtf8(HostileText));
    html.Text(QString::fromUtf8(HostileText)).Close();
    html.Open("p").Attr("id", "ticks").Text(QString::number(ticks_)).Close();
    RenderForm(html);
    RenderFile(html);
    RenderScripts(html);
    // Read at render time from the shared log, so an error recorded after this render shows only
    // with the next one.
    html.Open("p").Attr("id", "error-count").Text(QString::number(errors_->Errors.size())).Close();
    html.Open("button").Attr("id", "go-second").OnClick([this] { navigation_.NavigateTo("/second"); });
    html.Text("Second page").Close();
}

void ContractPage::RenderForm(HtmlBuilder& html) {
    html.Open("input").Attr("id", "prompt").Attr("type", "text");
    // Bound to the input event, so the echo below follows each edit; the text area below is bound
    // to change, which browsers send once the edit is committed.
    BindValue(html, prompt_, BindOn::Input);
    html.Close();
    html.Open("p").Attr("id", "prompt-echo").Text(prompt_).Close();

    html.Open("textarea").Attr("id", "notes");
    BindValue(html, notes_, BindOn::Change);
    html.Close();
    html.Open("p").Attr("id", "notes-echo").Text(notes_).Close();
    // Sets both bound fields from the program's side, so the controls must take on values that
    // nobody typed.
    html.Open("button").Attr("id", "fill-form").OnClick([this] {
        prompt_ = QStringLiteral("prompt from the page");
        notes_ = QStringLiteral("notes from the page");
    });
    html.Text("Fill").Close();

    html.Open("input").Attr("id", "flag").Attr("type", "checkbox");
    // The callback counts changes separately from the value, which reveals a change reported twice
    // even when the box ends in the right state.
    BindChecked(html, flag_, [this] { ++flagChanges_; });
    html.Close();
    html.Open("p").Attr("id", "flag-state").Text(flag_ ? "on" : "off").Close();
    html.Open("p").Attr("id", "flag-changes").Text(QString::number(flagChanges_)).Close();

    html.Open("button").Attr("id", "clicker").OnClick([this] { ++clicks_; });
    // The label sits in a nested element, so a click usually lands on the span and must bubble up
    // to the button. The two closes end the span and then the button.
    html.Open("span").Text("Click").Close().Close();
    html.Open("p").Attr("id", "click-count").Text(QString::number(clicks_)).Close();

    html.Open("input").Attr("id", "keys").Attr("type", "text").OnKeyDown([this](const UiEvent& e) { lastKey_ = e.Key; });
    html.Close();
    html.Open("p").Attr("id", "last-key").Text(lastKey_).Close();

    // The handler is on the group while focus is held by the buttons inside it, so it relies on
    // focusout bubbling.
    html.Open("div").Attr("id", "focus-group").OnFocusOut([this] { ++focusLeft_; });
    html.Open("button").Attr("id", "group-first").Text("First").Close();
    html.Open("button").Attr("id", "group-second").Text("Second").Close();
    html.Close();
    html.Open("p").Attr("id", "focus-left").Text(QString::number(focusLeft_)).Close();

    html.Open("button").Attr("id", "throw").OnClick([]() -> void { throw std::runtime_error("deliberate handler failure"); });
    html.Text("Throw").Close();
}

void ContractPage::RenderFile(HtmlBuilder& html) {
    html.Open("input").Attr("id", "file").Attr("type", "file").OnChange([this](const UiEvent& e) {
        return ReadFileAsync(e.File());
    });
    html.Close();
    html.Open("dl").Attr("id", "file-info").Attr("class", fileBusy_ ? "busy" : "idle");
    html.Element("dt", "name").Open("dd").Attr("id", "file-name").Text(fileName_).Close();
    html.Element("dt", "size").Open("dd").Attr("id", "file-size").Text(QString::number(fileSize_)).Close();
    html.Element("dt", "native").Open("dd").Attr("id", "file-native").Text(fileNative_).Close();
    html.Element("dt", "read").Open("dd").Attr("id", "file-read").Text(QString::number(fileRead_)).Close();
    html.Element("dt", "sha256").Open("dd").Attr("id", "file-sha").Text(fileDigest_).Close();
    html.Element("dt", "error").Open("dd").Attr("id", "file-error").Text(fileError_).Close();
    html.Close();
}

// Reads a chosen file in chunks, hashing as it goes, so the file is never held whole in memory.
// The pointer is taken by value, which keeps the file alive across the awaits.
QCoro::Task<> ContractPage::ReadFileAsync(std::shared_ptr<platform::IBrowserFile> file) {
    // A change without a file leaves the previous file's details on the page.
    if (!file) co_return;
    fileName_ = file->Name();
    fileSize_ = file->Size();
    fileNative_ = file->NativePath().value_or(QString());
    // Clears the previous outcome before the first await, so a render during the read cannot show
    // an old digest beside the new name.
    fileRead_ = 0;
    fileDigest_.clear();
    fileError_.clear();
    fileBusy_ = true;
    try {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Opened inside the try block, so a refusal thrown because of the size cap ends up as the
        // error text too. The cap starts at 16 MiB, or 16,777,216 bytes.
        auto stream = file->OpenReadStream(fileCap_);
        for (;;) {
            const auto chunk = co_await stream->ReadAsync(81920);
            // An empty chunk marks the end. A chunk holds at most 81,920 bytes, so 200,000 bytes
            // take at least three reads before it.
            if (chunk.isEmpty()) break;
            hash.addData(chunk);
            fileRead_ += chunk.size();
        }
        fileDigest_ = QString::fromLatin1(hash.result().toHex());
    } catch (const std::exception& e) {
        // The digest stays empty after a failure, while the read count keeps the number of bytes
        // that arrived before it.
        fileError_ = QString::fromUtf8(e.what());
    }
    // Reached after success and after a caught failure alike, so the list returns to "idle" either
    // way.
    fileBusy_ = false;
}

void ContractPage::RenderScripts(HtmlBuilder& html) {
    html.Open("button").Attr("id", "call-ok").OnClick([this] { return CallScriptAsync("testhost.echo"); });
    html.Text("Call").Close();
    html.Open("button").Attr("id", "call-fail").OnClick([this] { return CallScriptAsync("testhost.fail"); });
    html.Text("Fail").Close();
    html.Open("button").Attr("id", "call-reject").OnClick([this] { return CallScriptAsync("testhost.reject"); });
    html.Text("Reject").Close();
    html.Open("p").Attr("id", "js-result").Text(jsResult_).Close();
    html.Open("p").Attr("id", "js-error").Text(jsError_).Close();
}

// Calls a script function with the prompt and the number 42. The name is taken by value because
// the coroutine may outlive the caller's string. Only script errors become text on the page; other
// exceptions pass to whoever awaits the task.
QCoro::Task<> ContractPage::CallScriptAsync(QString function) {
    jsResult_.clear();
    jsError_.clear();
    try {
        QJsonArray args;
        args.append(prompt_);
        args.append(42);
        const auto result = co_await js_.InvokeAsync(function, args);
        // An answer with text "hi" and number 42 shows as "hi|42". Missing fields do not fail:
        // they give an empty text and 0, so "|0".
        jsResult_ = result.toObject().value("text").toString() + u'|' + QString::number(result.toObject().value("number").toInt());
    } catch (const platform::JsException& e) {
        jsError_ = QString::fromUtf8(e.what());
    }
}

void SecondPage::Render(HtmlBuilder& html) {
    html.Open("h1").Text("Second").Close();
    html.Open("button").Attr("id", "go-home").OnClick([this] { navigation_.NavigateTo("/"); });
    html.Text("Home").Close();
}

// Overrides the route table's default, so moving between the two pages also switches the layout.
std::optional<std::type_index> SecondPage::LayoutType() const {
    return typeid(OtherTestLayout);
}

}  // namespace quorvel::test
