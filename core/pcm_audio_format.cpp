#include "core/pcm_audio_format.h"

#include <QMediaDevices>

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

std::optional<QAudioDevice> ListedAudioDevice(const QAudioDevice& device, QAudioDevice::Mode mode) {
    for (const QAudioDevice& listed :
         mode == QAudioDevice::Input ? QMediaDevices::audioInputs() : QMediaDevices::audioOutputs())
        if (listed.id() == device.id()) return listed;
    return std::nullopt;
}

QString AudioDeviceGoneText(const QAudioDevice& device, QAudioDevice::Mode mode) {
    return QStringLiteral("The audio %1 \"%2\" is no longer available.")
        .arg(mode == QAudioDevice::Input ? QStringLiteral("input") : QStringLiteral("output"), device.description());
}

std::variant<QAudioDevice, platform::AudioError> PickAudioDevice(const std::optional<QAudioDevice>& fixed,
                                                                 const QAudioFormat& format,
                                                                 QAudioDevice::Mode mode) {
    QAudioDevice device;
    if (!fixed) {
        device = mode == QAudioDevice::Input ? QMediaDevices::defaultAudioInput() : QMediaDevices::defaultAudioOutput();
    } else if (auto listed = ListedAudioDevice(*fixed, mode)) {
        device = std::move(*listed);
    } else {
        return platform::AudioError{AudioDeviceGoneText(*fixed, mode)};
    }
    if (auto error = CheckAudioDevice(device, format, mode)) return *error;
    return device;
}

QString DescribeStreamFailure(QAudio::Error error, QAudioDevice::Mode mode, bool running) {
    const bool input = mode == QAudioDevice::Input;
    switch (error) {
    case QAudio::FatalError:
        // Qt Multimedia's PulseAudio streams fail so only without a sound
        // server. It connects again by itself only to a server that is back
        // within seconds.
        return running ? QStringLiteral("The connection to the sound server was lost.")
                       : QStringLiteral("The sound server cannot be reached. "
                                        "If audio stays unavailable once it runs again, restart the application.");
    case QAudio::OpenError:
        return input ? QStringLiteral("The audio input cannot be opened.")
                     : QStringLiteral("The audio output cannot be opened.");
    case QAudio::IOError:
        return input ? QStringLiteral("Reading from the audio input failed.")
                     : QStringLiteral("Writing to the audio output failed.");
    case QAudio::NoError:
    case QAudio::UnderrunError:
        break;
    }
    if (!running) return input ? QStringLiteral("The audio input did not start.")
                               : QStringLiteral("The audio output did not start.");
    return input ? QStringLiteral("The audio input stopped.") : QStringLiteral("The audio output stopped.");
}

}  // namespace quorvel
