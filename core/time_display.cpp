#include "core/time_display.h"

#include <algorithm>

namespace quorvel {

void AppendDigits(QString& out, std::int64_t value, DigitFormat format) {
    // Only ever given non-negative values: clamped times and their components.
    // Written by hand: this runs for every timestamp of every re-render.
    char16_t reversed[20];
    int count = 0;
    auto rest = static_cast<std::uint64_t>(value);
    do {
        reversed[count++] = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    for (int i = count; i < format.digits; ++i) out.append(u'0');
    while (count > 0) out.append(QChar(reversed[--count]));
}

void AppendTimeFields(QString& out, TimeSpan time) {
    const auto shown = std::max(time, TimeSpan::Zero());
    AppendDigits(out, shown.Hours(), TimeFieldFormat);
    out.append(TimeFieldSeparator);
    AppendDigits(out, shown.Minutes(), TimeFieldFormat);
    out.append(TimeFieldSeparator);
    AppendDigits(out, shown.Seconds(), TimeFieldFormat);
}

QString FormatTimeFields(TimeSpan time) {
    QString out;
    AppendTimeFields(out, time);
    return out;
}

}  // namespace quorvel
