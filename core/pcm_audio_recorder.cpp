#include "core/pcm_audio_recorder.h"

#include "core/audio_device_choice.h"
#include "core/audio_device_texts.h"
#include "core/pcm_audio_format.h"

#include <QMediaDevices>

#include <cmath>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// How soon a recording whose input went away ends: what the sound server
// sends meanwhile from another input, if any, is kept with it.
constexpr auto WatchPeriod = 100ms;
// How much audio the sound server holds back before handing it over: what
// it holds at Stop is lost.
constexpr auto DeliveryPeriod = 20ms;

AudioRecorderCreation Fail(QString description) {
    return {nullptr, platform::AudioError{std::move(description)}};
}

}  // namespace

AudioRecorderCreation PcmAudioRecorder::Create(const QUrl& url, const AudioSettings& settings,
                                               platform::SoundServerLink& server) {
    if (!url.isLocalFile()) return Fail(QStringLiteral("Recordings can only be written to a local file."));
    if (settings.Format != AudioFormatType::LinearPcm || settings.LinearPcmFloat || settings.LinearPcmBigEndian)
        return Fail(QStringLiteral("Only little-endian integer linear PCM can be recorded."));
    const auto sampleFormat = IntegerSampleFormat(settings.LinearPcmBitDepth);
    if (!sampleFormat)
        return Fail(QStringLiteral("Recording with %1 bits per sample is not supported.")
                        .arg(settings.LinearPcmBitDepth));
    if (!(settings.SampleRate >= 1 && settings.SampleRate <= 1'000'000) ||
        settings.SampleRate != std::floor(settings.SampleRate) || settings.NumberChannels < 1 ||
        settings.NumberChannels > 255)
        return Fail(QStringLiteral("The recording's sample rate or channel count is out of range."));

    QAudioFormat format;
    format.setSampleRate(static_cast<int>(settings.SampleRate));
    format.setChannelCount(settings.NumberChannels);
    format.setSampleFormat(*sampleFormat);
    const auto picked = PickAudioDevice(std::nullopt, format, QAudioDevice::Input, server);
    if (const auto* error = std::get_if<platform::AudioError>(&picked)) return {nullptr, *error};
    return {std::unique_ptr<AudioRecorder>(
                new PcmAudioRecorder(std::get<QAudioDevice>(picked), format, url.toLocalFile())),
            std::nullopt};
}

PcmAudioRecorder::PcmAudioRecorder(const QAudioDevice& device, const QAudioFormat& format, const QString& path)
    : device_(device),
      format_(format),
      writer_(path, static_cast<quint16>(format.channelCount()), static_cast<quint32>(format.sampleRate()),
              static_cast<quint16>(format.bytesPerSample() * 8)) {
    watch_.setInterval(WatchPeriod);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
        if (!InputListed()) Interrupt(AudioDeviceGoneText(device_, QAudioDevice::Input));
    });
}

PcmAudioRecorder::~PcmAudioRecorder() {
    Stop();
}

bool PcmAudioRecorder::PrepareToRecord() {
    if (source_) return true;
    if (!writer_.open(QIODevice::WriteOnly)) {
        fault_ = writer_.errorString();
        return false;
    }
    source_ = std::make_unique<QAudioSource>(device_, format_);
    source_->setBufferSize(format_.bytesForDuration(std::chrono::microseconds(DeliveryPeriod).count()));
    return true;
}

bool PcmAudioRecorder::Record() {
    if (!source_ || !writer_.isOpen()) return false;
    // Opening an input that went away would wait for ever.
    if (!InputListed()) {
        fault_ = AudioDeviceGoneText(device_, QAudioDevice::Input);
        return false;
    }
    // Read by us rather than pushed to the writer: Stop then takes what has
    // arrived and was not handed over yet.
    input_ = source_->start();
    if (!input_ || source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState) {
        fault_ = DescribeStreamFailure(source_->error(), QAudioDevice::Input, false);
        return false;
    }
    QObject::connect(input_, &QIODevice::readyRead, source_.get(), [this] { Drain(); });
    QObject::connect(source_.get(), &QAudioSource::stateChanged, source_.get(), [this](QAudio::State state) {
        if (state == QAudio::StoppedState && watch_.isActive())
            Interrupt(DescribeStreamFailure(source_->error(), QAudioDevice::Input, true));
    });
    fault_.reset();
    watch_.start();
    return true;
}

bool PcmAudioRecorder::Recording() const {
    return source_ && (source_->state() == QAudio::ActiveState || source_->state() == QAudio::IdleState);
}

void PcmAudioRecorder::Drain() {
    if (!input_ || !writer_.isOpen()) return;
    const QByteArray arrived = input_->readAll();
    if (!arrived.isEmpty()) writer_.write(arrived);
}

void PcmAudioRecorder::Stop() {
    watch_.stop();
    Drain();
    input_ = nullptr;
    if (source_) source_->stop();
    writer_.close();
}

void PcmAudioRecorder::Interrupt(QString cause) {
    fault_ = std::move(cause);
    // The stream went with its input or its server: nothing is read from it any more.
    input_ = nullptr;
    Stop();
}

bool PcmAudioRecorder::InputListed() const {
    return ListedAudioDevice(device_, QAudioDevice::Input).has_value();
}

}  // namespace quorvel
