#pragma once
// The workspace page in a test renderer over fake services, with the steps
// the tests of import, confirmation, runs and recording share.
#include "app/components/transcribe.h"
#include "app/components/transcribe_texts.h"
#include "support/ui/memory_file.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <gmock/gmock.h>

#include <chrono>
#include <optional>

namespace quorvel::components::pages {

inline QString T(const char* text) { return QString::fromUtf8(text); }

class TranscribeFixture : public ::testing::Test {
protected:
    TranscribeFixture() { fakes_.Register(services_.Registrations()); }

    void TearDown() override { EXPECT_THAT(ui_.Errors(), ::testing::IsEmpty()); }

    std::shared_ptr<Transcribe> Show() {
        page_ = std::make_shared<Transcribe>(services_.Page());
        ui_.Render(page_);
        return page_;
    }

    // Chooses a file in the file input; `reportedSize` is the size the page states.
    void Choose(const QString& name, const QByteArray& content = QByteArray("audio bytes"),
                std::optional<qint64> reportedSize = {}) {
        file_ = test::MakeMemoryFile(name, content, reportedSize);
        ui_.ChooseFiles(ui_.Find(QStringLiteral("#workspace-file-input")), {file_.File});
    }

    void SettleUntil(const std::function<bool()>& done) { ui_.SettleUntil(done, std::chrono::seconds(30)); }
    void SettleUntilIdle() { SettleUntil([this] { return !page_->IsBusy(); }); }

    QString Status() const { return ui_.Find(QStringLiteral(".status-text")).Text(); }
    bool Shown(const char* selector) const { return ui_.TryFind(QString::fromUtf8(selector)).has_value(); }
    std::size_t Calls(const char* function) const { return services_.Js.CallsTo(T(function)).size(); }
    void Dispose() {
        ui_.Renderer().DisposeComponent(page_);
        ui_.Settle();
    }

    test::WorkspaceFakes fakes_;
    test::TestPageServices services_;
    test::TestRenderer ui_;
    std::shared_ptr<Transcribe> page_;
    test::MemoryFile file_;
};

}  // namespace quorvel::components::pages
