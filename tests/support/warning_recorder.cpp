#include "support/warning_recorder.h"

namespace quorvel::test {
namespace {
WarningRecorder* active = nullptr;
}  // namespace

WarningRecorder::WarningRecorder(const QLoggingCategory& category)
    : category_(category.categoryName()), previous_(qInstallMessageHandler(&WarningRecorder::Handle)) {
    active = this;
}

WarningRecorder::~WarningRecorder() {
    active = nullptr;
    qInstallMessageHandler(previous_);
}

void WarningRecorder::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active && type == QtWarningMsg && context.category && active->category_ == context.category) {
        active->warnings_.append(message);
        return;
    }
    if (active && active->previous_) active->previous_(type, context, message);
}

}  // namespace quorvel::test
