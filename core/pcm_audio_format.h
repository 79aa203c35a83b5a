#pragma once
// Integer PCM layouts as Qt Multimedia names them, shared by the recorder and
// the player so that both describe and check formats the same way.
#include "platform/audio/audio_error.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QtMultimedia/qaudio.h>

#include <optional>
#include <variant>

namespace quorvel {

// Qt's sample format for integer PCM of this width: 8 bits unsigned, 16 and
// 32 bits signed; nothing for any other width.
std::optional<QAudioFormat::SampleFormat> IntegerSampleFormat(int bitsPerSample);

// Why `device`, the default input or output, cannot take `format`: it is
// null because the machine has none, or it does not support the format.
// Nothing when it can.
std::optional<platform::AudioError> CheckAudioDevice(const QAudioDevice& device, const QAudioFormat& format,
                                                     QAudioDevice::Mode mode);

// `device` as Qt Multimedia lists it at this moment; none once it went away.
std::optional<QAudioDevice> ListedAudioDevice(const QAudioDevice& device, QAudioDevice::Mode mode);
// What the user is told of a device that went away.
QString AudioDeviceGoneText(const QAudioDevice& device, QAudioDevice::Mode mode);

// The device to start on now, as Qt Multimedia lists it at this moment: the
// default one, or `fixed` while it is still listed (a device that went away
// must not be opened: Qt Multimedia then waits for ever). An error says why
// there is none, or why it cannot take `format`.
std::variant<QAudioDevice, platform::AudioError> PickAudioDevice(const std::optional<QAudioDevice>& fixed,
                                                                 const QAudioFormat& format,
                                                                 QAudioDevice::Mode mode);

// What a stream's error means to the user: for a stream that did not start,
// or (`running`) one that stopped by itself while it ran.
QString DescribeStreamFailure(QAudio::Error error, QAudioDevice::Mode mode, bool running);

}  // namespace quorvel
