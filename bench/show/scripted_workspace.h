#pragma once
// The workspace page's services as the application builds them (player,
// recorder, import copy, converter), with a scripted speech engine that
// hands out a long transcript's segments at once, in a temporary folder.
#include "core/time_span.h"
#include "platform/device/file_system.h"
#include "platform/host/service_collection.h"

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace quorvel::bench {

// Everything the workspace page asks for but the speech service.
void AddWorkspaceServices(platform::ServiceCollection& services, const platform::FileSystem& fileSystem);

class ScriptedWorkspace {
public:
    // `segments` over `duration`; the speech file holds `audio`'s samples
    // (16 kHz mono).
    ScriptedWorkspace(int segments, TimeSpan duration, const std::vector<qint32>& audio);

    platform::ServiceProvider& Provider() { return *provider_; }
    QString AudioPath() const { return root_.filePath(QStringLiteral("speech.wav")); }
    // When the engine handed out its last segment (steady clock, 0 before).
    std::chrono::steady_clock::rep Recognised() const { return recognised_.load(); }
    void ResetRecognised() { recognised_ = 0; }

private:
    QTemporaryDir root_;
    std::atomic<std::chrono::steady_clock::rep> recognised_{0};
    std::shared_ptr<platform::ServiceProvider> provider_;
};

}  // namespace quorvel::bench
