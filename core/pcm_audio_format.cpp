#include "core/pcm_audio_format.h"

namespace quorvel {
namespace {

QString Describe(const QAudioFormat& format) {
    return QStringLiteral("%1 Hz, %2 channel(s), %3-bit PCM")
        .arg(format.sampleRate())
        .arg(format.channelCount())
        .arg(format.bytesPerSample() * 8);
}

}  // namespace

std::optional<QAudioFormat::SampleFormat> IntegerSampleFormat(int bitsPerSample) {
    switch (bitsPerSample) {
    case 8: return QAudioFormat::UInt8;
    case 16: return QAudioFormat::Int16;
    case 32: return QAudioFormat::Int32;
    default: return std::nullopt;
    }
}

std::optional<platform::AudioError> CheckAudioDevice(const QAudioDevice& device, const QAudioFormat& format,
                                                     QAudioDevice::Mode mode) {
    const bool input = mode == QAudioDevice::Input;
    if (device.isNull())
        return platform::AudioError{input ? QStringLiteral("No audio input device is available.")
                                          : QStringLiteral("No audio output device is available.")};
    if (!device.isFormatSupported(format))
        return platform::AudioError{QStringLiteral("The audio %1 \"%2\" does not support %3.")
                                        .arg(input ? QStringLiteral("input") : QStringLiteral("output"),
                                             device.description(), Describe(format))};
    return std::nullopt;
}

}  // namespace quorvel
