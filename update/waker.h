#pragma once
// A point a coroutine can await until something happens: a socket signal, a
// cancellation, a gate opening. Spurious wake-ups are allowed, so awaiting
// code re-checks its condition. Lives on one thread; WakeLater may be called
// from any thread while the object is alive.
#include <QObject>

namespace quorvel::update {

class Waker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Queues Woken on this object's thread, so it never resumes a coroutine
    // inside the caller's stack.
    void WakeLater();

signals:
    void Woken();
};

}  // namespace quorvel::update
