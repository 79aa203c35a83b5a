#pragma once
// Lets GoogleTest print Qt strings as text in failure messages instead of
// as raw bytes. Include it in tests that compare QString or QByteArray values.
#include <QByteArray>
#include <QString>

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text;
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << "QByteArray(" << bytes.size() << " bytes: " << bytes.toHex(' ').toStdString() << ")";
}
