// Writes the crash test's samples through WavFileWriter, says so on standard
// output, then waits without closing the file until it is killed (or until
// standard input ends, so it never outlives a test that died first).
#include "core/wav_file_writer.h"
#include "wav_writer_crash_samples.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    using quorvel::test::CrashSample;
    const int samples = std::atoi(argv[2]);
    quorvel::WavFileWriter writer(QString::fromLocal8Bit(argv[1]), 1, 16000, 16);
    if (!writer.open(QIODevice::WriteOnly)) return 1;
    QByteArray bytes;
    for (int i = 0; i < samples; ++i) {
        const auto value = static_cast<quint16>(CrashSample(i));
        bytes.append(static_cast<char>(value & 0xff)).append(static_cast<char>(value >> 8));
    }
    // Half a sample at the end, as a crash in the middle of a write leaves.
    bytes.append('\x7f');
    // In pieces that do not line up with samples, as the audio input delivers them.
    for (qsizetype at = 0; at < bytes.size(); at += 999)
        if (writer.write(bytes.mid(at, 999)) < 0) return 1;
    std::puts("written");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
