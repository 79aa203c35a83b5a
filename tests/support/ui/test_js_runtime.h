#pragma once
// A script runtime for component tests: records every call and answers with
// a scripted result or error per function name (null by default). A function
// marked as held keeps its callers waiting until Release(); a function with
// an effect runs it at each call before it answers, as the DOM events a
// script function causes reach C++ before its result.
#include "platform/ui/js_runtime.h"
#include "platform/ui/reply.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace quorvel::test {

class TestJsRuntime : public platform::IJSRuntime {
public:
    struct Call {
        QString Identifier;
        QJsonArray Args;
    };

    QCoro::Task<QJsonValue> InvokeAsync(QString identifier, QJsonArray args) override;

    void SetResult(const QString& identifier, QJsonValue result);
    void SetError(const QString& identifier, const QString& message);
    void SetEffect(const QString& identifier, std::function<void()> effect);
    void Hold(const QString& identifier);
    // Completes the held calls of `identifier` (with its result or error).
    void Release(const QString& identifier);

    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsTo(const QString& identifier) const;

private:
    std::vector<Call> calls_;
    std::map<QString, QJsonValue> results_;
    std::map<QString, QString> errors_;
    std::map<QString, std::function<void()>> effects_;
    QStringList held_;
    std::multimap<QString, platform::Reply<QJsonValue>> waiting_;
};

}  // namespace quorvel::test
