/*
 * Plays the audio platform's part from a script: the factories hand out recorders and players that
 * take their outcomes from an AudioScript and log their steps into the same object. They hold it
 * by reference, so a test can change it between calls, and it has to outlive everything made from
 * it, as even the destructors log a release. The session double logs each call first, then returns
 * the error set for it or passes the call to the real AudioSession.
 */
#include "audio_test_doubles.h"

#include "platform/device/main_thread.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quorvel::test {
namespace {

using platform::AudioSessionCategory;
using platform::MainThread;

// The flag only ever goes from true to false, so one step off the main thread still shows after
// later steps on it.
void Note(AudioScript& script, const QString& step) {
    script.log << step;
    if (!MainThread::IsMainThread()) script.onMainThread = false;
}

class ScriptedRecorder final : public AudioRecorder {
public:
    ScriptedRecorder(AudioScript& script, QString path) : script_(script), path_(std::move(path)) {}
    ~ScriptedRecorder() override { Note(script_, QStringLiteral("release")); }

    bool PrepareToRecord() override {
        Note(script_, QStringLiteral("prepare"));
        // The file comes before the result: with prepareResult false and the default fileSize, a
        // 100-byte file is still left at the path. A fileSize of 0 gives an empty file.
        if (script_.fileSize) {
            QFile file(path_);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(*script_.fileSize)) return false;
        }
        return script_.prepareResult;
    }
    bool Record() override {
        Note(script_, QStringLiteral("record"));
        recording_ = script_.startResult;
        return recording_;
    }
    bool Recording() const override { return recording_; }
    std::optional<QString> Fault() const override { return script_.fault; }
    void Stop() override {
        Note(script_, QStringLiteral("stop"));
        recording_ = false;
    }

private:
    AudioScript& script_;
    QString path_;
    bool recording_ = false;
};

class ScriptedPlayer final : public AudioPlayer {
public:
    explicit ScriptedPlayer(AudioScript& script) : script_(script) {}
    ~ScriptedPlayer() override { Note(script_, QStringLiteral("release")); }

    bool PrepareToPlay() override {
        Note(script_, QStringLiteral("prepare"));
        return script_.prepareResult;
    }
    bool Play() override {
        Note(script_, QStringLiteral("play"));
        playing_ = script_.startResult;
        return playing_;
    }
    void Pause() override {
        Note(script_, QStringLiteral("pause"));
        playing_ = false;
    }
    void Stop() override {
        Note(script_, QStringLiteral("stop"));
        playing_ = false;
    }
    bool Playing() const override { return playing_; }
    std::optional<QString> Fault() const override { return script_.fault; }
    double CurrentTime() const override { return time_; }
    // Only this moves time_: playing does not advance it and Stop does not rewind it. The value is
    // not clamped to Duration().
    void SetCurrentTime(double seconds) override {
        Note(script_, QStringLiteral("seek %1").arg(seconds));
        time_ = seconds;
    }
    double Duration() const override { return script_.duration; }

private:
    AudioScript& script_;
    bool playing_ = false;
    double time_ = 0;
};

template <typename Creation, typename Make>
Creation Create(AudioScript& script, const QUrl& url, Make make) {
    // The path and the step are noted even when create is false and make is not called. The error
    // is independent of the object, so a script can give null with no error.
    script.lastPath = url.toLocalFile();
    Note(script, QStringLiteral("create ") + QFileInfo(script.lastPath).fileName());
    return Creation{script.create ? make() : nullptr, script.creationError};
}

}  // namespace

std::optional<platform::AudioError> ScriptedAudioSession::SetCategory(AudioSessionCategory category) {
    calls << (category == AudioSessionCategory::Record ? QStringLiteral("category Record")
                                                       : QStringLiteral("category Playback"));
    if (categoryError) return categoryError;
    return AudioSession::SetCategory(category);
}

std::optional<platform::AudioError> ScriptedAudioSession::SetActive(bool active,
                                                                    platform::AudioSessionSetActiveOptions options) {
    calls << (active ? QStringLiteral("activate")
                     : QStringLiteral("deactivate %1").arg(static_cast<unsigned>(options)));
    // Only activation can be made to fail. The refused call stays in the log but does not reach
    // the base class.
    if (active && activationError) return activationError;
    return AudioSession::SetActive(active, options);
}

AudioRecorderFactory ScriptedRecorders(AudioScript& script) {
    return [&script](const QUrl& url, const AudioSettings&) {
        return Create<AudioRecorderCreation>(
            script, url, [&] { return std::make_unique<ScriptedRecorder>(script, url.toLocalFile()); });
    };
}

AudioPlayerFactory ScriptedPlayers(AudioScript& script) {
    return [&script](const QUrl& url) {
        return Create<AudioPlayerCreation>(script, url, [&] { return std::make_unique<ScriptedPlayer>(script); });
    };
}

}  // namespace quorvel::test
