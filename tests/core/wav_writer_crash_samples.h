#pragma once
// The samples the crash helper writes and the crash test expects back.
#include <QtGlobal>

namespace quorvel::test {

inline qint16 CrashSample(int index) {
    return static_cast<qint16>((index * 7919) % 65536 - 32768);
}

}  // namespace quorvel::test
