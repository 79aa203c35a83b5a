/*
 * Feeds readers under test in two ways: one byte at a time, or from a short head followed by
 * generated zeros. Both devices open themselves unbuffered, so QIODevice does not read ahead of
 * its caller.
 */
#include "core/test_devices.h"

#include <algorithm>
#include <cstring>

namespace quorvel::test {

TrickleDevice::TrickleDevice(QByteArray bytes, std::function<void(qint64)> onRead)
    : bytes_(std::move(bytes)), onRead_(std::move(onRead)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TrickleDevice::readData(char* data, qint64 maxSize) {
    if (maxSize <= 0 || delivered_ >= bytes_.size()) return 0;
    *data = bytes_[delivered_++];
    if (onRead_) onRead_(delivered_);
    return 1;
}

SparseDevice::SparseDevice(QByteArray head, qint64 size) : head_(std::move(head)), size_(size) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SparseDevice::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 count = std::min(maxSize, size_ - at);
    if (count <= 0) return 0;
    // A read across the end of the head is split: with 44 head bytes, position 40 and count 10,
    // four bytes are copied and six zeroed.
    const qint64 fromHead = std::clamp<qint64>(head_.size() - at, 0, count);
    if (fromHead > 0) std::memcpy(data, head_.constData() + at, static_cast<std::size_t>(fromHead));
    std::memset(data + fromHead, 0, static_cast<std::size_t>(count - fromHead));
    return count;
}

}  // namespace quorvel::test
