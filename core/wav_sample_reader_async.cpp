// The coroutine entry lives apart from the decoder, so tools that take only
// the decoder (the fuzzer) need no coroutine support.
#include "core/thread_pool_task.h"
#include "core/wav_sample_reader.h"

namespace quorvel {

QCoro::Task<std::vector<float>> WavSampleReader::ReadSamplesAsync(QIODevice& audio, std::stop_token stop) {
    // Named first: see the GCC 12 note in platform/device/main_thread.h.
    auto read = [&audio, stop] { return ReadSamples(audio, stop); };
    co_return co_await RunOnThreadPool(std::move(read));
}

}  // namespace quorvel
