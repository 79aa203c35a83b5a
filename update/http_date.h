#pragma once
// HTTP dates (RFC 9110, section 5.6.7): IMF-fixdate, and the obsolete RFC 850
// and asctime forms that recipients must still accept. Always GMT.
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace quorvel::update {

std::optional<QDateTime> ParseHttpDate(QByteArrayView text);

}  // namespace quorvel::update
