/*
 * Opens the file for reading, lets WavFormat::Read parse the header and turns its sizes into a
 * time span.
 */
#include "app/components/wav_duration.h"

#include "base/errors.h"
#include "core/audio_errors.h"
#include "core/wav_format.h"

#include <QFile>

namespace quorvel::components::pages {

TimeSpan ReadWavDuration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileNotFound("Cannot open the audio file " + path.toStdString() + ": " + file.errorString().toStdString());
    const auto format = WavFormat::Read(file, {}, std::nullopt);
    if (format.byteRate == 0) throw CorruptAudio("The WAV file states 0 bytes per second.");
    // The cast keeps the fraction: 48000 data bytes at 32000 bytes per second give 1.5 seconds,
    // where integer division would give 1.
    return TimeSpan::FromSeconds(static_cast<double>(format.dataSize) / format.byteRate);
}

}  // namespace quorvel::components::pages
