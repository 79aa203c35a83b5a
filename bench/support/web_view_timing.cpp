#include "bench/support/web_view_timing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace quorvel::bench {
namespace {

QCoro::Task<> Finish(QCoro::Task<> task, bool& done, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

}  // namespace

void InjectPageProbes(platform::WebViewHost& view) {
    QFile source(QStringLiteral(":/bench/page_probes.js"));
    if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("the page probes are not in the resources");
    QWebEngineScript script;
    script.setName(QStringLiteral("page-probes"));
    script.setSourceCode(QString::fromUtf8(source.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    view.page()->scripts().insert(script);
}

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void SpinUntil(const std::function<bool()>& done, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    // Wakes the wait now and then to look at the deadline.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (Clock::now() > deadline) throw std::runtime_error("the page did not get there in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void Await(QCoro::Task<> task, Clock::duration limit) {
    bool done = false;
    std::exception_ptr error;
    auto finishing = Finish(std::move(task), done, error);
    SpinUntil([&] { return done; }, limit);
    if (error) std::rethrow_exception(error);
}

RenderClock::RenderClock(platform::WebViewHost& view, QString frameProbe) : view_(view), frameProbe_(std::move(frameProbe)) {
    QObject::connect(&view.ComponentRenderer(), &platform::Renderer::Rendered, &view_,
                     [this](quint64, const QString& patch) { OnRendered(patch); });
}

void RenderClock::Start(Clock::time_point start) {
    start_ = start;
    lastRendered_ = lastApplied_ = lastDrawn_ = {};
    largestPatch_ = 0;
    error_.reset();
}

void RenderClock::OnRendered(const QString& patch) {
    lastRendered_ = Clock::now();
    largestPatch_ = std::max<qint64>(largestPatch_, patch.toUtf8().size());
    // A script function of the product that does nothing for an unknown id.
    Probe(QStringLiteral("Quorvel.resetFileInput"), QJsonArray{QStringLiteral("no-such-element")}, lastApplied_);
    if (!frameProbe_.isEmpty()) Probe(frameProbe_, {}, lastDrawn_);
}

QCoro::Task<> RenderClock::Probe(QString function, QJsonArray args, Clock::time_point& answered) {
    ++pendingProbes_;
    // The web view fails the calls still waiting when it closes, which may
    // be after this clock is gone.
    const std::weak_ptr<void> alive = alive_;
    std::optional<std::string> error;
    try {
        co_await view_.Js().InvokeVoidAsync(std::move(function), std::move(args));
    } catch (const platform::JsException& failure) {
        error = failure.what();
    }
    if (alive.expired()) co_return;
    if (!error) answered = Clock::now();
    else if (!error_) error_ = error;
    --pendingProbes_;
}

bool RenderClock::Settled() const {
    if (error_) throw std::runtime_error("a probe of the page failed: " + *error_);
    return pendingProbes_ == 0 && lastRendered_ != Clock::time_point{};
}

}  // namespace quorvel::bench
