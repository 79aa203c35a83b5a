// Stands in for the application at its end: a window, this run's cache
// ledger in the cache directory named first, and the application's own end.
// It prints "ready" once the case is set up, then:
//   teardown-hangs   answers, but its window's teardown never returns;
//   clean-up-fails   answers, and the ledger can no longer rewrite its record;
//   stuck-clean-up-fails  never gets back to its event loop, and likewise;
//   download-stalls  downloads the model from the address named second, and
//                    never gets back to its event loop once bytes arrived.
#include "app/application_end.h"
#include "app/startup/model_download.h"
#include "core/application_files.h"
#include "core/cache_file_ledger.h"
#include "update/http_client.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

void SayReady() {
    std::puts("ready");
    std::fflush(stdout);
}

[[noreturn]] void BlockForGood() {
    for (;;) ::pause();
}

// A child of the window whose destruction never returns, as a web view
// that hangs while its page is disposed.
class HangsWhenDestroyed : public QObject {
public:
    using QObject::QObject;
    ~HangsWhenDestroyed() override { BlockForGood(); }
};

// The ledger's record can be emptied but not written again: files may grow
// no further than a few bytes, as under `ulimit -f`, with the signal that
// would end the process ignored so that the write fails instead.
void LimitFileSizes() {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

QCoro::Task<> Download(QUrl url, QString destination, std::shared_ptr<CacheFileLedger> ledger) {
    update::HttpClient client;
    services::model::ModelDownloadRequest request{std::move(url), std::move(destination), 1, {}};
    request.Ledger = std::move(ledger);
    try {
        co_await services::model::DownloadModelAsync(client, std::move(request), {});
    } catch (const std::exception& error) {
        std::printf("download failed: %s\n", error.what());
    }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    using namespace quorvel;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 3) return 2;
    const QString cacheDirectory = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    platform::FileSystem fileSystem(cacheDirectory, cacheDirectory);
    QDir().mkpath(ApplicationCacheFolder(fileSystem));
    auto ledger = std::make_shared<CacheFileLedger>(CacheFileLedgerFolder(fileSystem), cacheDirectory);
    // A converted file of this run, which every end deletes.
    const QString transient = QDir(cacheDirectory).filePath(QStringLiteral("converted.wav"));
    ledger->Own(transient, CacheFileLedger::Kind::Transient);
    QFile file(transient);
    if (!file.open(QIODevice::WriteOnly) || file.write("audio") != 5) return 3;
    file.close();
    // A recording, which stays: the ledger's record still lists it after a clean-up.
    ledger->Own(QDir(cacheDirectory).filePath(QStringLiteral("recording.wav")), CacheFileLedger::Kind::Recording);
    QFile recording(QDir(cacheDirectory).filePath(QStringLiteral("recording.wav")));
    if (!recording.open(QIODevice::WriteOnly) || recording.write("audio") != 5) return 3;
    recording.close();

    ApplicationEnd end(ledger);
    auto window = std::make_unique<QWidget>();
    window->show();
    std::optional<QCoro::Task<>> download;
    QTimer poll;
    if (mode == QLatin1String("teardown-hangs")) {
        new HangsWhenDestroyed(window.get());
        QTimer::singleShot(0, [] { SayReady(); });
    } else if (mode == QLatin1String("clean-up-fails")) {
        QTimer::singleShot(0, [] {
            LimitFileSizes();
            SayReady();
        });
    } else if (mode == QLatin1String("stuck-clean-up-fails")) {
        QTimer::singleShot(0, [] {
            LimitFileSizes();
            SayReady();
            BlockForGood();
        });
    } else if (mode == QLatin1String("download-stalls") && argc > 3) {
        const QString model = ApplicationModelPath(fileSystem);
        download.emplace(Download(QUrl(QString::fromLocal8Bit(argv[3])), model, ledger));
        QObject::connect(&poll, &QTimer::timeout, [model] {
            const auto partial = services::model::TemporaryDownloads(model);
            if (partial.isEmpty() || QFileInfo(partial.front()).size() == 0) return;
            SayReady();
            BlockForGood();
        });
        poll.start(10);
    } else {
        return 2;
    }
    return end.Run(std::move(window));
}
