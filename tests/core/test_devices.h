#pragma once
// Stream shapes the WAV reader must cope with beyond a plain buffer.
#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace quorvel::test {

// A non-seekable stream that yields one byte per read and calls `onRead`
// with the count delivered so far.
class TrickleDevice : public QIODevice {
public:
    explicit TrickleDevice(QByteArray bytes, std::function<void(qint64)> onRead = {});
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 delivered_ = 0;
    std::function<void(qint64)> onRead_;
};

// A seekable stream of `size` bytes that starts with `head` and reads as
// zeros after it, so a test can stand for a file of many gigabytes.
class SparseDevice : public QIODevice {
public:
    SparseDevice(QByteArray head, qint64 size);
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    qint64 size_;
};

}  // namespace quorvel::test
