#pragma once
// Writing every byte to an open file descriptor: write() may take fewer
// bytes than offered, or be interrupted by a signal. Any thread.
#include <QByteArray>

namespace quorvel {

// 0 once every byte of `bytes` is written to `handle`; otherwise the errno of
// the write that failed.
int WriteAll(int handle, const QByteArray& bytes);

}  // namespace quorvel
