#pragma once
// The microphone recorder: records the default input into a new 16 kHz mono
// 16-bit WAV file in the application cache folder.
#include <QCoroTask>
#include <QString>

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
};

}  // namespace quorvel
