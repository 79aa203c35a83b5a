#include "core/audio_device_choice.h"

#include "core/audio_device_texts.h"

#include <QMediaDevices>

namespace quorvel {
namespace {

QList<QAudioDevice> Listed(QAudioDevice::Mode mode) {
    return mode == QAudioDevice::Input ? QMediaDevices::audioInputs() : QMediaDevices::audioOutputs();
}

// The device Qt Multimedia lists under `id` at this moment.
std::optional<QAudioDevice> ListedById(const QByteArray& id, QAudioDevice::Mode mode) {
    for (const QAudioDevice& listed : Listed(mode))
        if (listed.id() == id) return listed;
    return std::nullopt;
}

// Why `device` cannot take `format`: it is null because the machine has
// none, or it does not support the format. Nothing when it can.
std::optional<platform::AudioError> CheckAudioDevice(const QAudioDevice& device, const QAudioFormat& format,
                                                     QAudioDevice::Mode mode) {
    if (device.isNull()) return platform::AudioError{NoAudioDeviceText(mode)};
    if (!device.isFormatSupported(format)) return platform::AudioError{UnsupportedFormatText(device, format, mode)};
    return std::nullopt;
}

// The sound server's default device, as Qt Multimedia lists it; Qt
// Multimedia's own default when no server says (there is then no device
// either), or when it names one that Qt Multimedia does not list yet. Null
// when there is none; an error when the server hangs.
std::variant<QAudioDevice, platform::AudioError> DefaultAudioDevice(QAudioDevice::Mode mode,
                                                                    platform::SoundServerLink& server) {
    const auto defaults = server.AskDefaults();
    using platform::SoundServerAnswer;
    if (defaults.Answer == SoundServerAnswer::Silent)
        return platform::AudioError{
            QString::fromUtf8(mode == QAudioDevice::Input ? InputNoAnswerText : OutputNoAnswerText)};
    if (defaults.Answer == SoundServerAnswer::Given) {
        if (auto listed = ListedById(mode == QAudioDevice::Input ? defaults.Input : defaults.Output, mode))
            return std::move(*listed);
    }
    return mode == QAudioDevice::Input ? QMediaDevices::defaultAudioInput() : QMediaDevices::defaultAudioOutput();
}

}  // namespace

std::optional<QAudioDevice> ListedAudioDevice(const QAudioDevice& device, QAudioDevice::Mode mode) {
    return ListedById(device.id(), mode);
}

bool AnyAudioDeviceListed(QAudioDevice::Mode mode) {
    return !Listed(mode).isEmpty();
}

std::variant<QAudioDevice, platform::AudioError> PickAudioDevice(const std::optional<QAudioDevice>& fixed,
                                                                 const QAudioFormat& format,
                                                                 QAudioDevice::Mode mode,
                                                                 platform::SoundServerLink& server) {
    QAudioDevice device;
    if (!fixed) {
        auto chosen = DefaultAudioDevice(mode, server);
        if (auto* error = std::get_if<platform::AudioError>(&chosen)) return std::move(*error);
        device = std::get<QAudioDevice>(std::move(chosen));
    } else if (auto listed = ListedAudioDevice(*fixed, mode)) {
        device = std::move(*listed);
    } else {
        return platform::AudioError{AudioDeviceGoneText(*fixed, mode)};
    }
    if (auto error = CheckAudioDevice(device, format, mode)) return *error;
    return device;
}

}  // namespace quorvel
