#include "core/wav_audio_player.h"

#include "core/audio_device_choice.h"
#include "core/audio_device_texts.h"
#include "core/wav_sample_reader.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// How often a run takes down how far it got and looks whether there is
// still an output: the most a failed output's position can lag behind where
// its sound stopped.
constexpr auto ProgressPeriod = 50ms;
// How long a paused output stays open between runs. An open stream keeps
// the sound server's client thread waking; a start soon after a pause (the
// usual case) finds it ready, a later one opens it first.
constexpr auto StandbyKept = 10s;

AudioPlayerCreation Fail(QString description) {
    return {nullptr, platform::AudioError{std::move(description)}};
}

}  // namespace

AudioPlayerCreation WavAudioPlayer::FromUrl(const QUrl& url, std::shared_ptr<platform::SoundServerLink> server) {
    return Open(url, std::nullopt, std::move(server));
}

AudioPlayerCreation WavAudioPlayer::FromUrlOn(const QUrl& url, const QAudioDevice& device,
                                              std::shared_ptr<platform::SoundServerLink> server) {
    return Open(url, device, std::move(server));
}

AudioPlayerCreation WavAudioPlayer::Open(const QUrl& url, const std::optional<QAudioDevice>& fixedDevice,
                                         std::shared_ptr<platform::SoundServerLink> server) {
    if (!url.isLocalFile()) return Fail(QStringLiteral("Only local audio files can be played."));
    auto file = std::make_unique<QFile>(url.toLocalFile());
    if (!file->open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("The audio file cannot be read: %1").arg(file->errorString()));

    WavFormat format;
    try {
        format = WavFormat::Read(*file, {}, WavSampleReader::SampleRate);
    } catch (const std::runtime_error& error) {  // corrupt or unsupported audio, read failures
        return Fail(QString::fromUtf8(error.what()));
    }
    const qint64 available = std::max<qint64>(file->size() - format.dataOffset, 0);
    const quint64 frameCount =
        format.dataSizeKnown ? format.FrameCount() : static_cast<quint64>(available / format.FrameSize());
    if (static_cast<quint64>(available) < frameCount * format.FrameSize())
        return Fail(QStringLiteral("The WAV file ends before its announced samples."));

    const auto picked =
        PickAudioDevice(fixedDevice, WavPcmStream::OutputFormat(format), QAudioDevice::Output, *server);
    if (const auto* error = std::get_if<platform::AudioError>(&picked)) return {nullptr, *error};
    return {std::unique_ptr<AudioPlayer>(
                new WavAudioPlayer(std::move(file), format, frameCount, fixedDevice, std::move(server))),
            std::nullopt};
}

WavAudioPlayer::WavAudioPlayer(std::unique_ptr<QFile> file, const WavFormat& format, quint64 frameCount,
                               std::optional<QAudioDevice> fixedDevice, std::shared_ptr<platform::SoundServerLink> server)
    : file_(std::move(file)),
      format_(format),
      frameCount_(frameCount),
      fixedDevice_(std::move(fixedDevice)),
      server_(std::move(server)) {
    endTimer_.setSingleShot(true);
    endTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&endTimer_, &QTimer::timeout, [this] {
        Halt();
        position_ = Duration();
    });
    progressTimer_.setInterval(ProgressPeriod);
    QObject::connect(&progressTimer_, &QTimer::timeout, [this] {
        CurrentTime();
        // With no output left, the sound server ends the stream without a
        // word to Qt Multimedia, whose output then waits for ever.
        if (!AnyAudioDeviceListed(QAudioDevice::Output)) Interrupt(NoAudioDeviceText(QAudioDevice::Output));
    });
    standbyRelease_.setSingleShot(true);
    standbyRelease_.setInterval(StandbyKept);
    QObject::connect(&standbyRelease_, &QTimer::timeout, [this] { ReleaseStandby(); });
}

WavAudioPlayer::~WavAudioPlayer() {
    Stop();
    retired_.clear();
}

std::optional<QAudioDevice> WavAudioPlayer::PickOutput() {
    auto picked = PickAudioDevice(fixedDevice_, WavPcmStream::OutputFormat(format_), QAudioDevice::Output, *server_);
    if (auto* device = std::get_if<QAudioDevice>(&picked)) return std::move(*device);
    fault_ = std::get<platform::AudioError>(picked).LocalizedDescription;
    return std::nullopt;
}

bool WavAudioPlayer::PrepareToPlay() {
    const auto device = PickOutput();
    if (!device) return false;
    // A standby whose sound server went, or on an output that is no longer
    // the one to play on, gives way to a new one.
    if (standby_ && standbyDevice_ == device->id() && standby_->state() == QAudio::SuspendedState) return true;
    return OpenStandby(*device);
}

bool WavAudioPlayer::OpenStandby(const QAudioDevice& device) {
    if (standby_) standby_->stop();
    standby_.reset();
    auto sink = std::make_unique<QAudioSink>(device, WavPcmStream::OutputFormat(format_));
    sink->start();
    if (sink->error() == QAudio::NoError && sink->state() != QAudio::StoppedState) sink->suspend();
    if (sink->error() != QAudio::NoError || sink->state() != QAudio::SuspendedState) {
        fault_ = DescribeStreamFailure(sink->error(), QAudioDevice::Output, false);
        sink->stop();
        return false;
    }
    standby_ = std::move(sink);
    standbyDevice_ = device.id();
    if (!playing_) standbyRelease_.start();
    return true;
}

void WavAudioPlayer::ReleaseStandby() {
    standbyRelease_.stop();
    if (standby_) standby_->stop();
    standby_.reset();
}

bool WavAudioPlayer::Play() {
    if (playing_) return true;
    if (!PrepareToPlay()) return false;
    return StartAt(position_);
}

void WavAudioPlayer::Pause() {
    if (!playing_) return;
    const double now = CurrentTime();
    Halt();
    position_ = now;
}

void WavAudioPlayer::Stop() {
    // The run's output goes with the run that Pause ends.
    Pause();
    ReleaseStandby();
}

double WavAudioPlayer::CurrentTime() const {
    if (!playing_) return position_;
    // An output the server ended may count nothing any more.
    reached_ = std::max(reached_, std::min(position_ + static_cast<double>(sink_->processedUSecs()) / 1e6, Duration()));
    return reached_;
}

void WavAudioPlayer::SetCurrentTime(double seconds) {
    seconds = std::clamp(seconds, 0.0, Duration());
    if (!playing_) {
        position_ = seconds;
        return;
    }
    Halt();
    position_ = seconds;
    StartAt(seconds);
}

double WavAudioPlayer::Duration() const {
    return static_cast<double>(frameCount_) / format_.sampleRate;
}

bool WavAudioPlayer::StartAt(double seconds) {
    // The output may have changed since the standby was opened (a seek while
    // playing comes here without it).
    const auto device = PickOutput();
    if (!device) return false;
    const auto frame = static_cast<quint64>(
        std::clamp<double>(std::llround(seconds * format_.sampleRate), 0, static_cast<double>(frameCount_)));
    auto sink = std::make_unique<QAudioSink>(*device, WavPcmStream::OutputFormat(format_));
    QObject::connect(sink.get(), &QAudioSink::stateChanged, sink.get(),
                     [this, run = sink.get()](QAudio::State state) { OnStateChanged(run, state); });
    auto* stream = new WavPcmStream(*file_, format_, frameCount_, frame);
    stream->setParent(sink.get());
    sink->start(stream);
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
        fault_ = DescribeStreamFailure(sink->error(), QAudioDevice::Output, false);
        sink->stop();
        return false;
    }
    sink_ = std::move(sink);
    stream_ = stream;
    // From here on the position counts from the frame actually started at.
    position_ = static_cast<double>(frame) / format_.sampleRate;
    reached_ = position_;
    playing_ = true;
    fault_.reset();
    progressTimer_.start();
    standbyRelease_.stop();
    return true;
}

void WavAudioPlayer::Halt() {
    playing_ = false;
    endTimer_.stop();
    progressTimer_.stop();
    if (standby_) standbyRelease_.start();
    if (sink_) Retire(std::move(sink_));
    stream_ = nullptr;
}

void WavAudioPlayer::Interrupt(QString cause) {
    // The output went away under us, and with it its count of what it
    // played: the position stays where the run was last seen.
    const double reached = reached_;
    Halt();
    position_ = reached;
    fault_ = std::move(cause);
}

void WavAudioPlayer::Retire(std::unique_ptr<QAudioSink> sink) {
    sink->stop();
    retired_.push_back(std::move(sink));
    // The timer is the player's: a call still queued when the player goes is dropped.
    QMetaObject::invokeMethod(&endTimer_, [this] { retired_.clear(); }, Qt::QueuedConnection);
}

void WavAudioPlayer::OnStateChanged(const QAudioSink* sink, QAudio::State state) {
    if (!playing_ || sink != sink_.get()) return;  // our own stops, or a run already ended
    if (state == QAudio::StoppedState) {
        Interrupt(DescribeStreamFailure(sink->error(), QAudioDevice::Output, true));
    } else if (state == QAudio::IdleState && stream_->atEnd()) {
        // Everything is handed to the output, which still plays what it
        // holds: the audio ends once its count reaches the last frame.
        const double left = Duration() - CurrentTime();
        endTimer_.start(std::max(0, static_cast<int>(std::ceil(left * 1000))));
    }
}

}  // namespace quorvel
