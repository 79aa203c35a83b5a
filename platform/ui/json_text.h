#pragma once
// Appends JSON to a QString by hand: patches are written once per render and
// read by JSON.parse, so skipping QJsonDocument's object model is worth it.
#include <QString>

namespace quorvel::platform {

void AppendJsonString(QString& out, QStringView text);
void AppendJsonNumber(QString& out, qint64 number);

}  // namespace quorvel::platform
