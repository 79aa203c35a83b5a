/*
 * Hands out a byte array one byte at a time, however much the caller asks for.
 */
#include "support/trickle_device.h"

#include <utility>

namespace quorvel::test {

TrickleDevice::TrickleDevice(QByteArray bytes, std::function<void(qint64)> onRead)
    : bytes_(std::move(bytes)), onRead_(std::move(onRead)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TrickleDevice::readData(char* data, qint64 maxSize) {
    if (maxSize <= 0 || delivered_ >= bytes_.size()) return 0;
    *data = bytes_[delivered_++];
    // The count has already moved on, so the first call gets 1.
    if (onRead_) onRead_(delivered_);
    return 1;
}

}  // namespace quorvel::test
