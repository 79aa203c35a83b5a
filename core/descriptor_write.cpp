/*
 * Offers the remaining bytes to write() until none are left, moving past what each call took.
 */
#include "core/descriptor_write.h"

#include <cerrno>

#include <unistd.h>

namespace quorvel {

int WriteAll(int handle, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, static_cast<size_t>(left));
        // An interrupted call took nothing, so the same bytes are offered again.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        data += written;
        left -= written;
    }
    return 0;
}

}  // namespace quorvel
