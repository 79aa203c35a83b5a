#pragma once
// Entity tags (RFC 9110, section 8.8.3) in their header form: "tag" or W/"tag".
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel::update {

// The answer's entity tag from every ETag value it gave; none when there is
// none, more than one, or one that is not a valid tag.
std::optional<QString> ReadEntityTag(const QList<QByteArray>& values);

// Whether a stored tag can go into a request header unchanged: no control
// characters (they could end the header and start another) and nothing
// beyond Latin-1.
bool CanSendEntityTag(const QString& tag);

}  // namespace quorvel::update
