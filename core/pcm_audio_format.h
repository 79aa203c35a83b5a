#pragma once
// Integer PCM layouts as Qt Multimedia names them, shared by the recorder and
// the player so that both describe and check formats the same way.
#include <QAudioFormat>
#include <QString>

#include <optional>

namespace quorvel {

// Qt's sample format for integer PCM of this width: 8 bits unsigned, 16 and
// 32 bits signed; nothing for any other width.
std::optional<QAudioFormat::SampleFormat> IntegerSampleFormat(int bitsPerSample);

// The format as a user reads it: rate, channels and width.
QString DescribePcmFormat(const QAudioFormat& format);

}  // namespace quorvel
