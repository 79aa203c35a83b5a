/*
 * Serves reads from a short head and fills the rest with zeros, so memory use does not grow with
 * the size.
 */
#include "support/sparse_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel::test {

SparseDevice::SparseDevice(QByteArray head, qint64 size) : head_(std::move(head)), size_(size) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SparseDevice::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 count = std::min(maxSize, size_ - at);
    if (count <= 0) return 0;
    // With a head of 10 bytes, a read of 8 at position 6 copies 4 and zeroes 4; at position 20 the
    // clamp turns -10 into 0.
    const qint64 fromHead = std::clamp<qint64>(head_.size() - at, 0, count);
    if (fromHead > 0) std::memcpy(data, head_.constData() + at, static_cast<std::size_t>(fromHead));
    std::memset(data + fromHead, 0, static_cast<std::size_t>(count - fromHead));
    return count;
}

}  // namespace quorvel::test
