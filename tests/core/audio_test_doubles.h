#pragma once
// Stand-ins for the audio platform, for the recorder and player service
// tests: a session whose steps can fail, and recorders and players that
// follow a script and log what was asked of them.
#include "core/audio_player.h"
#include "core/audio_recorder.h"
#include "platform/audio/audio_session.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::test {

// Logs "category Record", "activate", "deactivate 1"...; a step fails when
// given an error for it.
class ScriptedAudioSession : public platform::AudioSession {
public:
    std::optional<platform::AudioError> categoryError;
    std::optional<platform::AudioError> activationError;
    QStringList calls;

    std::optional<platform::AudioError> SetCategory(platform::AudioSessionCategory category) override;
    std::optional<platform::AudioError> SetActive(bool active, platform::AudioSessionSetActiveOptions options) override;

    int Deactivations() const { return static_cast<int>(calls.count(QStringLiteral("deactivate 1"))); }
};

// What a scripted recorder or player does; `log` receives its steps
// ("create <file name>", "prepare", "record", "stop", "release"...) and
// `onMainThread` turns false if any step ran elsewhere.
struct AudioScript {
    bool create = true;
    std::optional<platform::AudioError> creationError;
    bool prepareResult = true;
    bool startResult = true;  // Record or Play
    // Recorders: bytes the file holds once prepared (none: no file at all).
    std::optional<qint64> fileSize = 100;
    // Players: the audio's length in seconds.
    double duration = 2.0;
    // What went wrong, as the recorder or player says.
    std::optional<QString> fault;

    QStringList log;
    bool onMainThread = true;
    QString lastPath;
};

AudioRecorderFactory ScriptedRecorders(AudioScript& script);
AudioPlayerFactory ScriptedPlayers(AudioScript& script);

}  // namespace quorvel::test
