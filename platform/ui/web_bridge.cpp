/*
 * Joins the page's script to the renderer, the navigation manager and callers of script. Patches,
 * script calls and file reads leave as signals, and their answers return through the slots. Each
 * call or read takes a number from one shared counter and leaves a Reply in calls_ or reads_; the
 * slot that brings the answer takes it out and wakes the waiting coroutine. When a page reports
 * ready, whatever its predecessor left waiting fails first.
 */
#include "platform/ui/web_bridge.h"

#include "platform/ui/browser_file.h"
#include "platform/ui/native_file_registry.h"
#include "platform/ui/navigation_manager.h"
#include "platform/ui/renderer.h"
#include "platform/ui/ui_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace quorvel::platform {
namespace {

// Reads one file of a page's file set through the bridge. A file may be kept longer than the
// bridge lives, so the bridge is held weakly and a late read fails with an error.
class BridgeFileSource : public FileChunkSource {
public:
    BridgeFileSource(WebBridge* bridge, qint64 fileSet, int index) : bridge_(bridge), fileSet_(fileSet), index_(index) {}

    QCoro::Task<QByteArray> ReadChunkAsync(qint64 offset, qint64 length) override {
        if (!bridge_) throw std::runtime_error("The page that held the file is gone.");
        co_return co_await bridge_->ReadFileChunkAsync(fileSet_, index_, offset, length);
    }

private:
    QPointer<WebBridge> bridge_;
    qint64 fileSet_;
    int index_;
};

}  // namespace

WebBridge::WebBridge(Renderer& renderer, NavigationManager& navigation, const NativeFileRegistry& nativeFiles,
                     QObject* parent)
    : QObject(parent), renderer_(renderer), navigation_(navigation), nativeFiles_(nativeFiles) {
    connect(&navigation_, &NavigationManager::LocationChanged, this, [this](const QString& uri, bool push) {
        if (push) emit pushHistory(uri);
    });
}

WebBridge::~WebBridge() {
    FailPending<JsDisconnectedException>(QStringLiteral("The web view was closed."));
}

template <typename CallError>
void WebBridge::FailPending(const QString& why) {
    // Failing a reply can resume code that starts a new call, so the loops run over local maps
    // that such a call cannot change.
    auto calls = std::move(calls_);
    auto reads = std::move(reads_);
    calls_.clear();
    reads_.clear();
    for (auto& [id, reply] : calls) reply.Fail(std::make_exception_ptr(CallError(why.toStdString())));
    // File reads fail with a plain runtime_error whatever CallError is.
    for (auto& [id, reply] : reads) reply.Fail(std::make_exception_ptr(std::runtime_error(why.toStdString())));
}

void WebBridge::SendPatch(quint64 batch, const QString& patchJson) {
    // Numbers cross to the script as doubles, which hold whole numbers exactly up to 2^53.
    emit patch(static_cast<double>(batch), patchJson);
}

QCoro::Task<QJsonValue> WebBridge::InvokeAsync(QString identifier, QJsonArray args) {
    const auto id = nextRequest_++;
    Reply<QJsonValue> reply;
    // Stored before the signal goes out, so that an answer arriving during the emit finds its
    // entry.
    calls_.emplace(id, reply);
    emit call(id, identifier, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    co_return co_await reply;
}

QCoro::Task<QByteArray> WebBridge::ReadFileChunkAsync(qint64 fileSet, int index, qint64 offset, qint64 length) {
    const auto id = nextRequest_++;
    Reply<QByteArray> reply;
    reads_.emplace(id, reply);
    emit readFile(id, static_cast<double>(fileSet), index, static_cast<double>(offset), static_cast<double>(length));
    co_return co_await reply;
}

void WebBridge::ready(const QString& href) {
    // Must precede OnSinkReady: a call started by the new rendering would otherwise be failed
    // along with the old page's.
    FailPending<JsException>(QStringLiteral("The page was reloaded."));
    renderer_.OnSinkReady();
    if (href == navigation_.Uri()) return;
    try {
        navigation_.NotifyLocationChanged(href);
    } catch (const std::invalid_argument&) {
        // The page can only show our own addresses; keep the current one.
    }
}

void WebBridge::patchApplied(double batch) {
    renderer_.OnPatchApplied(static_cast<quint64>(batch));
}

void WebBridge::patchFailed(double batch, const QString& error) {
    qCWarning(WebViewLog).noquote() << "The page could not apply patch" << static_cast<quint64>(batch) << "("
                                    << error << "); rendering it anew.";
    // The page refuses patches until this arrives, so it has to go out before the renderer starts
    // again. Waiting calls are kept, as the page itself is still there.
    emit resync();
    renderer_.OnSinkReady();
}

void WebBridge::dispatchEvent(const QString& eventJson) {
    const auto data = QJsonDocument::fromJson(eventJson.toUtf8()).object();
    UiEvent event;
    event.Type = data.value(u"type").toString();
    // An absent key leaves the optional empty, so a cleared field, whose value is "", stays
    // distinct from an event without a value.
    if (data.contains(u"value")) event.Value = data.value(u"value").toString();
    if (data.contains(u"checked")) event.Checked = data.value(u"checked").toBool();
    event.Key = data.value(u"key").toString();
    const auto fileSet = static_cast<qint64>(data.value(u"fileSet").toDouble());
    const auto files = data.value(u"files").toArray();
    for (int i = 0; i < files.size(); ++i) {
        const auto file = files[i].toObject();
        const auto name = file.value(u"name").toString();
        const auto size = static_cast<qint64>(file.value(u"size").toDouble());
        // The source keeps the set and the position, not the bytes: with fileSet 7 and i = 1,
        // later reads ask the page for the second file of set 7.
        event.Files.push_back(std::make_shared<BrowserFile>(name, size, file.value(u"type").toString(),
                                                            nativeFiles_.Find(name, size),
                                                            std::make_shared<BridgeFileSource>(this, fileSet, i)));
    }
    renderer_.DispatchEvent(static_cast<std::uint32_t>(data.value(u"id").toDouble()), std::move(event));
}

void WebBridge::callCompleted(double callId, bool succeeded, const QString& resultJson) {
    auto found = calls_.find(callId);
    // An answer may come after its call was failed by a reload; its number is then unknown and it
    // is dropped.
    if (found == calls_.end()) return;
    // Taken out of the map before it is completed, since the resumed code may start another call.
    auto reply = std::move(found->second);
    calls_.erase(found);
    if (!succeeded) {
        reply.Fail(std::make_exception_ptr(JsException(resultJson.toStdString())));
        return;
    }
    // QJsonDocument parses an array or object at the top level, so a bare result is wrapped: 42
    // becomes [42], and its first element is the value. An empty result becomes [] and yields
    // null.
    const auto document = QJsonDocument::fromJson(("[" + resultJson + "]").toUtf8());
    reply.Complete(document.array().isEmpty() ? QJsonValue() : document.array().first());
}

void WebBridge::fileChunk(double requestId, const QString& base64, const QString& error) {
    auto found = reads_.find(requestId);
    if (found == reads_.end()) return;
    auto reply = std::move(found->second);
    reads_.erase(found);
    // The error text alone decides: empty data without an error completes the read with an empty
    // array.
    if (!error.isEmpty())
        reply.Fail(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    else
        reply.Complete(QByteArray::fromBase64(base64.toLatin1()));
}

void WebBridge::locationChanged(const QString& href) {
    try {
        navigation_.NotifyLocationChanged(href);
    } catch (const std::invalid_argument&) {
        // History entries are all ours; anything else cannot be shown.
    }
}

}  // namespace quorvel::platform
