#pragma once
// The workspace page in a test renderer with every service faked, brought to
// a transcript of chosen segments with its audio loaded, for the tests of the
// segment editor, playback, copy and save.
#include "app/components/transcribe.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvel::test {

class WorkspacePageTest : public ::testing::Test {
protected:
    WorkspacePageTest();
    // Leaves the page as navigation away does and waits for the work its
    // handlers left running: a caption's two-second pause still holds the
    // page, and a stopped position loop ends on the next turn of the event
    // loop. Left pending, that work would outlive the test.
    void TearDown() override;

    // Shows the page, imports a file and lets it be transcribed into
    // `segments` (times in whisper.cpp's 10 ms units).
    void ShowTranscript(std::vector<EngineSegment> segments);
    // Transcribes again into other segments, confirming the discard.
    void ReplaceTranscript(std::vector<EngineSegment> segments);

    qsizetype Loads() const;
    void SettleTranscription(qsizetype loadsBefore);

    Element Button(const char* selector) const { return ui.Find(QString::fromUtf8(selector)); }
    std::vector<Element> TimeButtons() const { return ui.FindAll(QStringLiteral("button.segment-time")); }
    std::vector<Element> TextAreas() const { return ui.FindAll(QStringLiteral("textarea.segment-text")); }
    // Indices of the rows shown as under the play head.
    std::vector<int> HighlightedRows() const;
    QString PositionLabel() const;
    QString Status() const;
    QString TranscriptState() const;
    // Row ids the page asked the web view to scroll into view, in order.
    QStringList ScrolledRows() const;
    QString FormattedText() const;

    FakeAudioPlayback& Player() { return *fakes.playback; }

    WorkspaceFakes fakes;
    TestPageServices services;
    TestRenderer ui;
    std::shared_ptr<components::pages::Transcribe> page;
};

}  // namespace quorvel::test
