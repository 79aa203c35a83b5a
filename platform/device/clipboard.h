#pragma once
// The system clipboard. Subclass and override to replace it in tests.
#include <QCoroTask>
#include <QString>

namespace quorvel::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    static Clipboard& Default();

    // Puts plain text on the clipboard (on the main thread).
    virtual QCoro::Task<> SetTextAsync(QString text);
};

}  // namespace quorvel::platform
