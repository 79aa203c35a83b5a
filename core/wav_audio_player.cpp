#include "core/wav_audio_player.h"

#include "core/pcm_audio_format.h"
#include "core/wav_sample_reader.h"

#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

AudioPlayerCreation Fail(QString description) {
    return {nullptr, platform::AudioError{std::move(description)}};
}

}  // namespace

AudioPlayerCreation WavAudioPlayer::FromUrl(const QUrl& url) {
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

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (auto error = CheckAudioDevice(device, WavPcmStream::OutputFormat(format), QAudioDevice::Output))
        return {nullptr, std::move(error)};
    return {std::unique_ptr<AudioPlayer>(new WavAudioPlayer(std::move(file), format, frameCount, device)),
            std::nullopt};
}

WavAudioPlayer::WavAudioPlayer(std::unique_ptr<QFile> file, const WavFormat& format, quint64 frameCount,
                               const QAudioDevice& device)
    : file_(std::move(file)), format_(format), frameCount_(frameCount), device_(device) {
    endTimer_.setSingleShot(true);
    endTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&endTimer_, &QTimer::timeout, [this] {
        Halt();
        position_ = Duration();
    });
}

WavAudioPlayer::~WavAudioPlayer() {
    Halt();
}

bool WavAudioPlayer::PrepareToPlay() {
    if (sink_) return true;
    sink_ = std::make_unique<QAudioSink>(device_, WavPcmStream::OutputFormat(format_));
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(),
                     [this](QAudio::State state) { OnStateChanged(state); });
    return sink_->error() == QAudio::NoError;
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
    Pause();
    sink_.reset();
}

double WavAudioPlayer::CurrentTime() const {
    if (!playing_) return position_;
    return std::min(position_ + static_cast<double>(sink_->processedUSecs()) / 1e6, Duration());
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
    const auto frame = static_cast<quint64>(
        std::clamp<double>(std::llround(seconds * format_.sampleRate), 0, static_cast<double>(frameCount_)));
    stream_ = std::make_unique<WavPcmStream>(*file_, format_, frameCount_, frame);
    sink_->start(stream_.get());
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
        sink_->stop();
        stream_.reset();
        return false;
    }
    // From here on the position counts from the frame actually started at.
    position_ = static_cast<double>(frame) / format_.sampleRate;
    playing_ = true;
    return true;
}

void WavAudioPlayer::Halt() {
    playing_ = false;
    endTimer_.stop();
    if (sink_) sink_->stop();
    stream_.reset();
}

void WavAudioPlayer::OnStateChanged(QAudio::State state) {
    if (!playing_) return;  // our own stops
    if (state == QAudio::StoppedState) {
        // The output went away under us, and with it its count of what it
        // played: the position falls back to where this run began.
        Halt();
    } else if (state == QAudio::IdleState && stream_->atEnd()) {
        // Everything is handed to the output, which still plays what it
        // holds: the audio ends once its count reaches the last frame.
        const double left = Duration() - CurrentTime();
        endTimer_.start(std::max(0, static_cast<int>(std::ceil(left * 1000))));
    }
}

}  // namespace quorvel
