#pragma once
// A test component that uses every facility the application's pages need:
// two-way binding on input and change, a check box with an after-callback,
// click, keydown, focus leaving a group, a file input read as a chunked stream under a size cap,
// script calls that succeed and fail, a handler that throws, hostile text,
// a 200 ms ticking re-render, after-render, disposal, and navigation.
// Used by the component tests and by the end-to-end test host.
#include "platform/ui/component.h"
#include "platform/ui/js_runtime.h"
#include "platform/ui/navigation_manager.h"

#include <QStringList>
#include <QTimer>

#include <memory>

namespace quorvel::test {

// What the host's error hook saw; shared with the page to show it.
struct ErrorLog {
    QStringList Errors;
};

class ContractPage : public platform::Component {
public:
    static constexpr auto HostileText = "<script>window.pwned=1</script>\"quoted\" 'single' & \xF0\x9F\x98\x80 end";

    ContractPage(platform::NavigationManager& navigation, platform::IJSRuntime& js, std::shared_ptr<ErrorLog> errors,
                 bool ticking);

    void Render(platform::HtmlBuilder& html) override;
    QCoro::Task<> OnInitializedAsync() override;
    QCoro::Task<> OnAfterRenderAsync(bool firstRender) override;
    QCoro::Task<> DisposeAsync() override;

    int FirstRenders() const { return firstRenders_; }
    int AfterRenders() const { return afterRenders_; }
    int Ticks() const { return ticks_; }
    bool Disposed() const { return disposedSeen_; }
    qint64 FileCap() const { return fileCap_; }
    void SetFileCap(qint64 cap) { fileCap_ = cap; }

private:
    QCoro::Task<> ReadFileAsync(std::shared_ptr<platform::IBrowserFile> file);
    QCoro::Task<> CallScriptAsync(QString function);
    void RenderForm(platform::HtmlBuilder& html);
    void RenderFile(platform::HtmlBuilder& html);
    void RenderScripts(platform::HtmlBuilder& html);

    platform::NavigationManager& navigation_;
    platform::IJSRuntime& js_;
    std::shared_ptr<ErrorLog> errors_;
    bool ticking_;
    QTimer ticker_;

    QString prompt_;
    QString notes_ = QStringLiteral("initial notes");
    bool flag_ = true;
    int flagChanges_ = 0;
    int clicks_ = 0;
    QString lastKey_;
    int focusLeft_ = 0;
    int ticks_ = 0;
    qint64 fileCap_ = 16 * 1024 * 1024;
    QString fileName_, fileNative_, fileDigest_, fileError_;
    qint64 fileSize_ = -1, fileRead_ = 0;
    bool fileBusy_ = false;
    QString jsResult_, jsError_;
    int firstRenders_ = 0, afterRenders_ = 0;
    bool disposedSeen_ = false;
};

// A second page with its own layout, to prove navigation and layouts.
class SecondPage : public platform::Component {
public:
    explicit SecondPage(platform::NavigationManager& navigation) : navigation_(navigation) {}
    void Render(platform::HtmlBuilder& html) override;
    std::optional<std::type_index> LayoutType() const override;

private:
    platform::NavigationManager& navigation_;
};

}  // namespace quorvel::test
