#pragma once
// Blocking reads from a QIODevice that observe a stop token. The device is
// taken to be blocking: a read that gives no byte means the stream has ended.
#include <QIODevice>

#include <stop_token>

namespace quorvel {

// Reads up to `size` bytes into `buffer`, asking again after short reads;
// returns how many came (fewer only at the end of the stream). Throws
// OperationCanceled when `stop` is requested before a read, and
// std::runtime_error when the device reports an error.
qint64 ReadFully(QIODevice& device, char* buffer, qint64 size, std::stop_token stop);

// One read of up to `size` bytes; 0 at the end of the stream. Same errors.
qint64 ReadSome(QIODevice& device, char* buffer, qint64 size, std::stop_token stop);

// Moves `size` bytes forward: by seeking when the device can, else by reading
// and discarding. Never past the end; returns how many bytes were passed.
qint64 SkipForward(QIODevice& device, qint64 size, std::stop_token stop);

}  // namespace quorvel
