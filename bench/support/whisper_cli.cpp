#include "bench/support/whisper_cli.h"

#include "core/whisper_local_service.h"

#include <thread>

namespace quorvel::bench {

int ServiceThreadCount() { return WhisperLocalService::RecognitionThreadCount(std::thread::hardware_concurrency()); }

std::vector<std::string> WhisperCliArguments(const std::string& cli, const std::string& model,
                                             const std::string& wav) {
    return {cli, "-m", model, "-f", wav, "-l", WhisperLocalService::RecognitionLanguage, "-t",
            std::to_string(ServiceThreadCount()), "-bs", "1", "-bo", "5", "-nfa", "-np"};
}

}  // namespace quorvel::bench
