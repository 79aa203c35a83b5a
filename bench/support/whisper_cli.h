#pragma once
// whisper.cpp's own command line, told to decode as WhisperLocalService does:
// the service's language and thread count, greedy (beam size 1, best of 5),
// flash attention off, no progress output.
#include <string>
#include <vector>

namespace quorvel::bench {

// The service's thread count on this machine.
int ServiceThreadCount();

std::vector<std::string> WhisperCliArguments(const std::string& cli, const std::string& model,
                                             const std::string& wav);

}  // namespace quorvel::bench
