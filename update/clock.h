#pragma once
// A source of the current UTC instant; tests give a fake one.
#include <QDateTime>

namespace quorvel::update {

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime UtcNow() const = 0;
};

class SystemClock : public IClock {
public:
    QDateTime UtcNow() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace quorvel::update
