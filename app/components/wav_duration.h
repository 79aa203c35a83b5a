#pragma once
// The length of a WAV file from its header: the data chunk's size divided by
// the format chunk's average bytes per second. Any thread; blocking.
#include "core/time_span.h"

#include <QString>

namespace quorvel::components::pages {

// Throws FileNotFound when the file cannot be opened, CorruptAudio or
// UnsupportedAudio for a header without readable format and data chunks, and
// CorruptAudio for a byte rate of 0 (which would make the length infinite).
TimeSpan ReadWavDuration(const QString& path);

}  // namespace quorvel::components::pages
