/*
 * Maps integer sample widths to Qt's sample formats and puts a format into words.
 */
#include "core/pcm_audio_format.h"

namespace quorvel {

std::optional<QAudioFormat::SampleFormat> IntegerSampleFormat(int bitsPerSample) {
    switch (bitsPerSample) {
    case 8: return QAudioFormat::UInt8;
    case 16: return QAudioFormat::Int16;
    case 32: return QAudioFormat::Int32;
    // 24 bits ends here, for example: QAudioFormat has no such sample format.
    default: return std::nullopt;
    }
}

QString DescribePcmFormat(const QAudioFormat& format) {
    return QStringLiteral("%1 Hz, %2 channel(s), %3-bit PCM")
        .arg(format.sampleRate())
        .arg(format.channelCount())
        .arg(format.bytesPerSample() * 8);
}

}  // namespace quorvel
