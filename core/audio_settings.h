#pragma once
// What a recorder is asked to write. A setting left out stays at the
// recorder's default.
#include <cstdint>

namespace quorvel {

enum class AudioFormatType : std::uint32_t {
    LinearPcm = 0x6C70636D,  // 'lpcm'
};

enum class AudioQualityLevel : int {
    High = 96,
};

struct AudioSettings {
    AudioFormatType Format = AudioFormatType::LinearPcm;
    double SampleRate = 0;
    int NumberChannels = 0;
    int LinearPcmBitDepth = 0;
    bool LinearPcmBigEndian = false;
    bool LinearPcmFloat = false;
    AudioQualityLevel AudioQuality = AudioQualityLevel::High;
};

}  // namespace quorvel
