/*
 * Loads a null sink, records its monitor with parec and tells from the samples when sound was
 * heard. The recorder's output reaches Read through the event loop; Read decodes it and notes when
 * each batch arrived, and the queries scan the samples in 10 ms blocks. Recording needs the sink,
 * so the module is loaded before the recorder starts and unloaded after both helper processes have
 * been stopped.
 */
#include "support/null_sink_monitor.h"

#include "support/event_loop.h"
#include "support/pactl.h"

#include <QMediaDevices>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quorvel::test {
namespace {

// 16000 / 100 = 160 frames, which is 10 ms.
constexpr int BlockFrames = NullSinkMonitor::SampleRate / 100;
// A quarter of full scale plays as a peak of about 8,000; dither and
// resampling noise stay far below this.
constexpr int SoundPeak = 1000;

bool Loud(const qint16* block, qint64 frames) {
    return std::any_of(block, block + frames, [](qint16 sample) { return std::abs(sample) > SoundPeak; });
}

}  // namespace

// Part of a fresh UUID goes into the name, so monitors sharing a daemon do not collide.
NullSinkMonitor::NullSinkMonitor()
    : NullSinkMonitor(QStringLiteral("quorvel_monitor_") + QUuid::createUuid().toString(QUuid::Id128).left(12)) {}

NullSinkMonitor::NullSinkMonitor(const QString& sinkName) : sinkName_(sinkName) {
    clock_.start();
    moduleIndex_ = RunPactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + sinkName_,
                             QStringLiteral("sink_properties=device.description=") + sinkName_});
    QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, [this] { Read(); });
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), sinkName_ + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(SampleRate),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    if (!recorder_.waitForStarted(10'000)) {
        // The destructor does not run when a constructor throws, so the sink has to be removed
        // here.
        RunPactl({QStringLiteral("unload-module"), moduleIndex_});
        throw std::runtime_error("parec did not start: " + recorder_.errorString().toStdString());
    }
}

NullSinkMonitor::~NullSinkMonitor() {
    // Waiting for the process can still deliver output, which must not call Read during
    // destruction.
    QObject::disconnect(&recorder_, nullptr, nullptr, nullptr);
    recorder_.kill();
    recorder_.waitForFinished(5'000);
    holder_.kill();
    holder_.waitForFinished(5'000);
    try {
        RunPactl({QStringLiteral("unload-module"), moduleIndex_});
    } catch (const std::runtime_error&) {
        // The daemon may be gone already; the sink went with it.
    }
}

void NullSinkMonitor::Hold() {
    // Output nobody reads would otherwise collect in the QProcess buffers.
    holder_.setStandardOutputFile(QProcess::nullDevice());
    holder_.setStandardErrorFile(QProcess::nullDevice());
    holder_.start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"), QStringLiteral("-d"), sinkName_, QStringLiteral("--raw"),
                   QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(SampleRate),
                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"), QStringLiteral("/dev/zero")});
    if (!holder_.waitForStarted(10'000))
        throw std::runtime_error("pacat did not start: " + holder_.errorString().toStdString());
    // What the sink rendered ahead before the stream came runs out first.
    const QRegularExpression latency(QStringLiteral("\\n\\s*Name: %1\\n(?:.*\\n)*?\\s*Latency: (\\d+) usec")
                                         .arg(QRegularExpression::escape(sinkName_)));
    test::spinUntil(
        [&] {
            // From this sink's Name line the pattern goes on to the nearest Latency line. A value
            // of 20000 is 20 ms and ends the wait; 1500000 is 1.5 s and keeps it going. The
            // newline put in front lets the pattern match a name on the very first line too.
            const auto match = latency.match(QLatin1Char('\n') + RunPactl({QStringLiteral("list"), QStringLiteral("sinks")}));
            return match.hasMatch() && match.captured(1).toLongLong() < 50'000;
        },
        std::chrono::seconds(10));
}

QAudioDevice NullSinkMonitor::Device(std::chrono::milliseconds timeout) const {
    const QByteArray id = sinkName_.toUtf8();
    std::optional<QAudioDevice> found;
    spinUntil(
        [&] {
            for (const QAudioDevice& device : QMediaDevices::audioOutputs())
                if (device.id() == id) found = device;
            return found.has_value();
        },
        timeout);
    // spinUntil throws on time-out, so a device has been found when this line is reached.
    return *found;
}

std::optional<qint64> NullSinkMonitor::FirstSound(qint64 from) const {
    // Blocks are counted from `from`, not from frame 0: with 100 they start at 100, 260 and so on.
    // The result is the start of the block, so the loud sample itself may lie up to 159 frames
    // later. A negative `from` counts as 0.
    for (qint64 block = std::max<qint64>(from, 0); block < Frames(); block += BlockFrames) {
        const qint64 frames = std::min<qint64>(BlockFrames, Frames() - block);
        if (Loud(samples_.data() + block, frames)) return block;
    }
    return std::nullopt;
}

qint64 NullSinkMonitor::SoundFrames(qint64 from) const {
    qint64 frames = 0;
    // One loud sample makes its whole block count. With 400 frames from 0, the blocks are 160, 160
    // and 80 long, and the last adds at most 80.
    for (qint64 block = std::max<qint64>(from, 0); block < Frames(); block += BlockFrames) {
        const qint64 size = std::min<qint64>(BlockFrames, Frames() - block);
        if (Loud(samples_.data() + block, size)) frames += size;
    }
    return frames;
}

bool NullSinkMonitor::SilentFor(std::chrono::milliseconds span) const {
    // 500 ms gives 500 * 16000 / 1000 = 8000 frames.
    const qint64 frames = span.count() * SampleRate / 1000;
    return Frames() >= frames && !Loud(samples_.data() + Frames() - frames, frames);
}

qint64 NullSinkMonitor::ArrivalOf(qint64 frame) const {
    // Batches are stored with growing end frames, as the binary search requires, and an end frame
    // is not part of its batch. With ends at 160 and 400, frame 159 belongs to the first and frame
    // 160 to the second.
    const auto it = std::upper_bound(arrivals_.begin(), arrivals_.end(), frame,
                                     [](qint64 f, const Arrival& arrival) { return f < arrival.endFrame; });
    if (it == arrivals_.end()) throw std::out_of_range("the frame is not recorded yet");
    return it->ms;
}

void NullSinkMonitor::Read() {
    partial_ += recorder_.readAllStandardOutput();
    // A read may stop in the middle of a sample: 5 bytes give 2 samples, and the odd byte stays in
    // partial_ for the next read.
    const qint64 whole = partial_.size() / 2;
    if (whole == 0) return;
    const auto* bytes = reinterpret_cast<const uchar*>(partial_.constData());
    // The low byte comes first, as s16le demands: 0x34 0x12 becomes 0x1234. Joining the bytes by
    // hand works whatever the machine's byte order.
    for (qint64 i = 0; i < whole; ++i)
        samples_.push_back(static_cast<qint16>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    partial_.remove(0, whole * 2);
    // Noted after the samples are added, so Frames() is the end of this batch. All its frames
    // share one arrival time.
    arrivals_.push_back({Frames(), Now()});
}

}  // namespace quorvel::test
