#pragma once
// The microphone recorder: records the default input into a new 16 kHz mono
// 16-bit WAV file in the application cache folder.
#include <QCoroTask>
#include <QString>

#include <optional>

namespace quorvel {

class IAudioRecorderService {
public:
    virtual ~IAudioRecorderService() = default;

    // Completes once recording runs. Every failure, an InvalidOperation for the
    // recorder's own refusals, arrives through the task.
    virtual QCoro::Task<> StartAsync() = 0;
    // Ends the recording and gives the full path of its file; InvalidOperation
    // when there is no file or it holds no audio.
    virtual QCoro::Task<QString> StopAsync() = 0;
    // Why the running recording ended by itself (the microphone or the sound
    // server went away), once it has; none otherwise. Its file keeps what
    // was recorded, and StopAsync still hands it over. Main thread.
    virtual std::optional<QString> Interruption() const = 0;
};

}  // namespace quorvel
