/*
 * Builds the sentences that describe a missing, unsuitable, vanished or failed audio device. Kind
 * supplies the word for the direction where input and output share a sentence. The functions keep
 * no state and only return text, so showing or raising it is left to the caller.
 */
#include "core/audio_device_texts.h"

#include "core/pcm_audio_format.h"

namespace quorvel {
namespace {

QString Kind(QAudioDevice::Mode mode) {
    return mode == QAudioDevice::Input ? QStringLiteral("input") : QStringLiteral("output");
}

}  // namespace

QString NoAudioDeviceText(QAudioDevice::Mode mode) {
    return QStringLiteral("No audio %1 device is available.").arg(Kind(mode));
}

QString UnsupportedFormatText(const QAudioDevice& device, const QAudioFormat& format, QAudioDevice::Mode mode) {
    // One arg call with three values replaces the markers in a single pass, so a device
    // description that itself contains %3 is left as it is.
    return QStringLiteral("The audio %1 \"%2\" does not support %3.")
        .arg(Kind(mode), device.description(), DescribePcmFormat(format));
}

QString AudioDeviceGoneText(const QAudioDevice& device, QAudioDevice::Mode mode) {
    return QStringLiteral("The audio %1 \"%2\" is no longer available.").arg(Kind(mode), device.description());
}

QString DescribeStreamFailure(QAudio::Error error, QAudioDevice::Mode mode, bool running) {
    switch (error) {
    case QAudio::FatalError:
        // Qt Multimedia's PulseAudio streams fail so only without a sound
        // server. It connects again by itself only to a server that is back
        // within seconds.
        return running ? QStringLiteral("The connection to the sound server was lost.")
                       : QStringLiteral("The sound server cannot be reached. "
                                        "If audio stays unavailable once it runs again, restart the application.");
    case QAudio::OpenError:
        return QStringLiteral("The audio %1 cannot be opened.").arg(Kind(mode));
    case QAudio::IOError:
        return mode == QAudioDevice::Input ? QStringLiteral("Reading from the audio input failed.")
                                           : QStringLiteral("Writing to the audio output failed.");
    // Neither value names a cause, so they fall through to the general sentence: an underrun on a
    // running output reads "The audio output stopped.", and one that was not running "The audio
    // output did not start."
    case QAudio::NoError:
    case QAudio::UnderrunError:
        break;
    }
    return running ? QStringLiteral("The audio %1 stopped.").arg(Kind(mode))
                   : QStringLiteral("The audio %1 did not start.").arg(Kind(mode));
}

}  // namespace quorvel
