#pragma once
// The workspace page with a 3-hour transcript of 3,000 segments in its
// segment editor, the audio playing, every service faked: what a playback
// tick re-renders. For the editor benchmarks.
#include "app/components/transcribe.h"
#include "support/ui/test_page_services.h"
#include "support/ui/test_renderer.h"
#include "workspace_fakes.h"

#include <memory>

namespace quorvel::bench {

inline constexpr int EditorSegments = 3000;
inline constexpr TimeSpan EditorDuration = TimeSpan(3 * TimeSpan::TicksPerHour);

// Scripts the fakes for the 3-hour transcript: the speech engine returns its
// 3,000 segments at once, the player's audio is as long.
void ScriptEditorTranscript(test::WorkspaceFakes& fakes);

class EditorFixture {
public:
    // Renders into `ui`, transcribes, opens the editor and starts playback.
    explicit EditorFixture(test::TestRenderer& ui);

    test::WorkspaceFakes fakes;
    test::TestPageServices services;
    std::shared_ptr<components::pages::Transcribe> page;
};

}  // namespace quorvel::bench
