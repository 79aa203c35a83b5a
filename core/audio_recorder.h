#pragma once
// A recorder of the default audio input into one file: created for a file
// location and settings, it creates the file when prepared and writes to it
// until stopped, or until its input fails. Main thread only.
#include "core/audio_settings.h"
#include "platform/audio/audio_error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Creates the file and gets the input ready; false on failure.
    virtual bool PrepareToRecord() = 0;
    // Starts writing the input to the file; false when it does not start.
    virtual bool Record() = 0;
    virtual bool Recording() const = 0;
    // Ends the recording and completes the file.
    virtual void Stop() = 0;
    // Why recording ended by itself (the input or the sound server went
    // away), once it has: the file is then complete with what came before.
    // Also why the last PrepareToRecord or Record failed, when it can tell.
    virtual std::optional<QString> Fault() const = 0;
};

// A creation gives a recorder, an error, both or neither.
struct AudioRecorderCreation {
    std::unique_ptr<AudioRecorder> Recorder;
    std::optional<platform::AudioError> Error;
};

using AudioRecorderFactory = std::function<AudioRecorderCreation(const QUrl& url, const AudioSettings& settings)>;

}  // namespace quorvel
