#include "update/waker.h"

namespace quorvel::update {

void Waker::WakeLater() {
    QMetaObject::invokeMethod(this, &Waker::Woken, Qt::QueuedConnection);
}

}  // namespace quorvel::update
