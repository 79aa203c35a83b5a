#pragma once
// Hands back to the system the memory that the C allocator keeps after it
// was freed. A transcription frees hundreds of MB in blocks that glibc keeps
// for later instead of returning them, so the process's memory would grow
// from one run to the next. Any thread; a no-op without glibc.
namespace quorvel {

void ReleaseFreedMemory();

}  // namespace quorvel
