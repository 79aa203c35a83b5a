#pragma once
// The format a transcript is saved in, in the order of the save menu. Values
// outside the three are invalid and the formatter rejects them.
#include <cstdint>

namespace quorvel {

enum class TranscriptionExportFormat : std::int32_t {
    Text = 0,
    Srt = 1,
    Vtt = 2,
};

}  // namespace quorvel
