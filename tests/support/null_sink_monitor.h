#pragma once
// A PulseAudio null sink of one's own, loaded for the object's life, and a
// recording of its monitor (16 kHz mono, 16-bit), so that a check hears only
// what it played itself and not the shared daemon's other streams. Needs the
// daemon reachable (PULSE_SERVER set) and an event loop that runs while
// audio is awaited: the recording arrives through it.
#include <QAudioDevice>
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace quorvel::test {

class NullSinkMonitor {
public:
    static constexpr int SampleRate = 16000;

    // Loads the sink and starts recording its monitor; throws
    // std::runtime_error when either fails.
    NullSinkMonitor();
    // With a sink of this name, for a daemon of the test's own.
    explicit NullSinkMonitor(const QString& sinkName);
    ~NullSinkMonitor();
    NullSinkMonitor(const NullSinkMonitor&) = delete;
    NullSinkMonitor& operator=(const NullSinkMonitor&) = delete;

    QString SinkName() const { return sinkName_; }
    // Keeps a stream of silence playing on the sink. A null sink that no
    // stream holds renders seconds of silence ahead, and the first stream to
    // come then waits behind it; an output of a machine does not. Returns
    // once what was rendered ahead has played.
    void Hold();

    // The daemon's index of the sink's module: unloading it removes the sink
    // as unplugging a headset does.
    QString ModuleIndex() const { return moduleIndex_; }
    // The sink as Qt Multimedia lists it, once it does; throws on time-out.
    QAudioDevice Device(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Milliseconds on the monitor's clock, which started with it.
    qint64 Now() const { return clock_.elapsed(); }
    // Frames recorded so far.
    qint64 Frames() const { return static_cast<qint64>(samples_.size()); }
    // The first frame at or after `from` of a 10 ms block that is not
    // silent; none when there is none yet.
    std::optional<qint64> FirstSound(qint64 from) const;
    // How many frames from `from` on lie in 10 ms blocks that are not silent.
    qint64 SoundFrames(qint64 from) const;
    // Whether the last `span` recorded is silent (false before that much is recorded).
    bool SilentFor(std::chrono::milliseconds span) const;
    // When the frame arrived, on the monitor's clock; the frame must be recorded.
    qint64 ArrivalOf(qint64 frame) const;

private:
    void Read();

    QString sinkName_;
    QString moduleIndex_;
    QProcess recorder_;
    QProcess holder_;
    QElapsedTimer clock_;
    std::vector<qint16> samples_;
    QByteArray partial_;
    struct Arrival {
        qint64 endFrame;
        qint64 ms;
    };
    std::vector<Arrival> arrivals_;
};

}  // namespace quorvel::test
