// Reading 60 minutes of 16 kHz 16-bit mono audio (115 MB) into floats, from a
// file (warm in the page cache) and from memory. Throughput counts input bytes.
#include "core/wav_sample_reader.h"
#include "support/wav_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace quorvel::bench {
namespace {

// Built on the first call and shared by both benchmarks afterwards; callers get a reference, so
// the audio is not copied.
const QByteArray& SixtyMinutes() {
    static const QByteArray bytes = [] {
        // 57,600,000 frames, which at two bytes each make 115,200,000 bytes of samples.
        constexpr qsizetype frames = 60LL * 60 * 16000;
        QByteArray samples(frames * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < frames; ++i) {
            // The cast keeps the low 16 bits, and the low byte is stored first, as WAV wants:
            // frame 9 gives 71,271, which wraps to 5,735 (0x1667) and is stored as 67 16.
            const auto value = static_cast<quint16>(i * 7919);
            samples[2 * i] = static_cast<char>(value & 0xFF);
            samples[2 * i + 1] = static_cast<char>(value >> 8);
        }
        return test::WavFixture().Data(samples).Bytes();
    }();
    return bytes;
}

void ReadSamplesFromFile(benchmark::State& state) {
    QTemporaryDir folder;
    const auto path = folder.filePath("sixty-minutes.wav");
    // Skips 44 bytes, the length of a plain WAV header, to hand over the samples alone. Writing
    // the file here also warms the page cache.
    test::WavFixture().Data(SixtyMinutes().mid(44)).WriteTo(path);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open the benchmark file");
        benchmark::DoNotOptimize(WavSampleReader::ReadSamples(file, {}));
    }
    state.SetBytesProcessed(state.iterations() * SixtyMinutes().size());
}
BENCHMARK(ReadSamplesFromFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadSamplesFromMemory(benchmark::State& state) {
    // Fetched before the loop, so building the audio is not timed.
    const auto& bytes = SixtyMinutes();
    for (auto _ : state) {
        QBuffer buffer;
        // QByteArray is implicitly shared, so this copies no audio.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(WavSampleReader::ReadSamples(buffer, {}));
    }
    state.SetBytesProcessed(state.iterations() * SixtyMinutes().size());
}
BENCHMARK(ReadSamplesFromMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorvel::bench
