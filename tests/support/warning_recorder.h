#pragma once
// Collects the warnings written to one logging category while it lives.
#include <QLoggingCategory>
#include <QStringList>

namespace quorvel::test {

class WarningRecorder {
public:
    explicit WarningRecorder(const QLoggingCategory& category);
    ~WarningRecorder();
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    const QStringList& Warnings() const { return warnings_; }
    void Clear() { warnings_.clear(); }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QByteArray category_;
    QStringList warnings_;
    QtMessageHandler previous_;
};

}  // namespace quorvel::test
