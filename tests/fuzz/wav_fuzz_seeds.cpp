// Writes the WAV reader fuzzer's seed inputs into the folder given as the
// only argument: one small file per accepted layout and header shape.
#include "support/wav_fixture.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <vector>

// Exits with 2 for wrong usage, 1 when the folder or a seed cannot be written, and 0 once all
// seeds are there.
int main(int argc, char** argv) {
    using quorvel::test::WavFixture;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders as well, and succeeds when the folder already exists.
    if (!folder.mkpath(".")) return 1;
    // Eight values fill whole frames in mono and in stereo, where they make four. The 8-bit seed
    // has its own values because 5000 does not fit, and the three-channel seed has six, which make
    // two frames.
    const std::vector<qint32> values{0, 1, -1, 100, -100, 5000, -5000, 7};
    const std::vector<std::pair<const char*, WavFixture>> seeds{
        {"pcm16_mono", WavFixture().Samples(values)},
        {"pcm8", WavFixture().BitsPerSample(8).Samples({0, 127, -128, 3})},
        {"pcm24_stereo", WavFixture().BitsPerSample(24).Channels(2).Samples(values)},
        {"pcm32_three", WavFixture().BitsPerSample(32).Channels(3).Samples({1, 2, 3, -4, -5, -6})},
        {"extensible", WavFixture().Extensible().Samples(values)},
        {"list_chunks", WavFixture().ChunkBeforeFormat("LIST", "abc").ChunkBeforeData("fact", "wxyz").Samples(values)},
        {"open_size", WavFixture().Samples(values).DeclaredDataSize(0xFFFFFFFF)},
        {"format_18", WavFixture().FormatChunkSize(18).Samples(values)},
        {"rate_48k", WavFixture().SampleRate(48000).Samples(values)},
    };
    try {
        // The name becomes the file name, as in "pcm8.wav". The first failure ends the loop, and
        // seeds already written stay in the folder.
        for (const auto& [name, fixture] : seeds) fixture.WriteTo(folder.filePath(QString::fromLatin1(name) + ".wav"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
