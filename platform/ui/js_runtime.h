#pragma once
// Calls a script function of the web assets by name with JSON arguments and
// awaits its result. The name is resolved on `window` (dots walk into
// objects: "Quorvel.scrollIntoView"); arguments travel as JSON data, never as
// script text. A function that throws, or returns a promise that rejects,
// makes the call fail with JsException carrying the script's message; a
// call still waiting when the view closes fails with JsDisconnectedException.
//
//   co_await js->InvokeVoidAsync(u"wireDropZone"_s, {dropZoneId, fileInputId});
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace quorvel::platform {

class JsException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page is gone for good: nothing waits for an answer from it any more.
class JsDisconnectedException : public JsException {
public:
    using JsException::JsException;
};

class IJSRuntime {
public:
    virtual ~IJSRuntime() = default;
    virtual QCoro::Task<QJsonValue> InvokeAsync(QString identifier, QJsonArray args) = 0;
    QCoro::Task<> InvokeVoidAsync(QString identifier, QJsonArray args);
};

}  // namespace quorvel::platform
