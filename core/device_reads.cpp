/*
 * Builds full reads and skips on ReadSome, which checks for a stop before it reads and turns a
 * device error into an exception, so its callers' loops only have to treat a count of 0 as the
 * end.
 */
#include "core/device_reads.h"

#include "base/errors.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace quorvel {

qint64 ReadSome(QIODevice& device, char* buffer, qint64 size, std::stop_token stop) {
    if (stop.stop_requested()) throw OperationCanceled();
    const qint64 got = device.read(buffer, size);
    if (got < 0) throw std::runtime_error("Reading the audio failed: " + device.errorString().toStdString());
    return got;
}

qint64 ReadFully(QIODevice& device, char* buffer, qint64 size, std::stop_token stop) {
    qint64 total = 0;
    while (total < size) {
        const qint64 got = ReadSome(device, buffer + total, size - total, stop);
        if (got == 0) break;
        total += got;
    }
    return total;
}

qint64 SkipForward(QIODevice& device, qint64 size, std::stop_token stop) {
    if (!device.isSequential()) {
        if (stop.stop_requested()) throw OperationCanceled();
        const qint64 from = device.pos();
        // Limited to what remains: at 900 of 1000 bytes, a size of 300 seeks to 1000 and returns
        // 100.
        const qint64 to = from + std::min(size, std::max<qint64>(0, device.size() - from));
        if (!device.seek(to))
            throw std::runtime_error("Seeking in the audio failed: " + device.errorString().toStdString());
        return to - from;
    }
    std::array<char, 4096> scratch;
    qint64 total = 0;
    while (total < size) {
        // Asks for no more than is still to be skipped, so the bytes after it stay unread: with
        // full reads, 5000 goes as 4096, then 904.
        const qint64 got = ReadSome(device, scratch.data(), std::min<qint64>(scratch.size(), size - total), stop);
        if (got == 0) break;
        total += got;
    }
    return total;
}

}  // namespace quorvel
