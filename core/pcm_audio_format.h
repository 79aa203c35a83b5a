#pragma once
// Integer PCM layouts as Qt Multimedia names them, shared by the recorder and
// the player so that both describe and check formats the same way.
#include "platform/audio/audio_error.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <optional>

namespace quorvel {

// Qt's sample format for integer PCM of this width: 8 bits unsigned, 16 and
// 32 bits signed; nothing for any other width.
std::optional<QAudioFormat::SampleFormat> IntegerSampleFormat(int bitsPerSample);

// Why `device`, the default input or output, cannot take `format`: it is
// null because the machine has none, or it does not support the format.
// Nothing when it can.
std::optional<platform::AudioError> CheckAudioDevice(const QAudioDevice& device, const QAudioFormat& format,
                                                     QAudioDevice::Mode mode);

}  // namespace quorvel
