#pragma once
// The data a DOM event brings to a handler. Which members are set depends on
// the event: click and focusout have none; change carries `Value` (or
// `Checked` for a check box, and `Files` for a file input); input carries
// `Value`; keydown `Key`.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel::platform {

class IBrowserFile;

struct UiEvent {
    QString Type;
    std::optional<QString> Value;
    std::optional<bool> Checked;
    QString Key;
    std::vector<std::shared_ptr<IBrowserFile>> Files;

    // The event's value as text, or the empty text when it carries none.
    QString ValueOrEmpty() const { return Value.value_or(QString()); }
    // The first chosen file, or null when the event carries none.
    std::shared_ptr<IBrowserFile> File() const { return Files.empty() ? nullptr : Files.front(); }
};

}  // namespace quorvel::platform
