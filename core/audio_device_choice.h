#pragma once
// Which audio device a recording or a playback starts on: the sound server's
// default of the moment, or a given one while it is still there, as Qt
// Multimedia lists it. Any thread; the player and the recorder ask on their
// device threads, through the link to the sound server of their owner.
#include "platform/audio/audio_error.h"
#include "platform/audio/sound_server_link.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <optional>
#include <variant>

namespace quorvel {

// `device` as Qt Multimedia lists it at this moment; none once it went away.
std::optional<QAudioDevice> ListedAudioDevice(const QAudioDevice& device, QAudioDevice::Mode mode);
// Whether Qt Multimedia lists any device of this kind at this moment.
bool AnyAudioDeviceListed(QAudioDevice::Mode mode);

// The device to start on now: the sound server's default one, or `fixed`
// while it is still listed (a device that went away must not be opened: Qt
// Multimedia then waits for ever). An error says why there is none (the
// server hangs, or there is no device), or why it cannot take `format`.
std::variant<QAudioDevice, platform::AudioError> PickAudioDevice(const std::optional<QAudioDevice>& fixed,
                                                                 const QAudioFormat& format,
                                                                 QAudioDevice::Mode mode,
                                                                 platform::SoundServerLink& server);

}  // namespace quorvel
