#pragma once
// Runs a command as a child process and measures it as a whole: wall time
// from start to exit, and the peak resident memory the kernel accounted to it.
#include <optional>
#include <string>
#include <vector>

namespace quorvel::bench {

struct ProcessMeasurement {
    double seconds = 0;
    double peakMegabytes = 0;
};

// Standard input is the null device, standard output is thrown away (or
// written to `outputFile` when given), standard error is kept: a failed or
// killed command throws std::runtime_error carrying its last lines. The
// command gets `environment` ("NAME=value" entries) when given, else this
// process's own.
ProcessMeasurement RunProcess(const std::vector<std::string>& arguments, const std::string& outputFile = {},
                              const std::optional<std::vector<std::string>>& environment = std::nullopt);

}  // namespace quorvel::bench
