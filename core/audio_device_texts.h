#pragma once
// What the user is told about audio devices and their streams, for the
// recorder and the player alike.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>
#include <QtMultimedia/qaudio.h>

namespace quorvel {

// A device call, or the sound server, hangs.
inline constexpr auto OutputNoAnswerText = "The audio output does not answer.";
inline constexpr auto InputNoAnswerText = "The audio input does not answer.";

// The machine has no input, or no output.
QString NoAudioDeviceText(QAudioDevice::Mode mode);
// `device` cannot take `format`.
QString UnsupportedFormatText(const QAudioDevice& device, const QAudioFormat& format, QAudioDevice::Mode mode);
// `device` went away.
QString AudioDeviceGoneText(const QAudioDevice& device, QAudioDevice::Mode mode);
// What a stream's error means: for a stream that did not start, or
// (`running`) one that stopped by itself while it ran.
QString DescribeStreamFailure(QAudio::Error error, QAudioDevice::Mode mode, bool running);

}  // namespace quorvel
