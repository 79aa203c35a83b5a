#pragma once
// A seekable stream that can stand for a file of many gigabytes.
#include <QByteArray>
#include <QIODevice>

namespace quorvel::test {

// `size` bytes that start with `head` and read as zeros after it.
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
