#include "base/system_error.h"

#include <cstring>
#include <stdexcept>

namespace quorvel {

void ThrowSystemError(const QString& what, int error) {
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

}  // namespace quorvel
