#pragma once
// A non-seekable stream that yields one byte per read, the slowest shape of
// stream a reader must cope with.
#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace quorvel::test {

// Calls `onRead` after each read with the count delivered so far.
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

}  // namespace quorvel::test
