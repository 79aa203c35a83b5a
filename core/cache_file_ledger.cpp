#include "core/cache_file_ledger.h"

#include "base/system_error.h"
#include "core/cache_file_deletion.h"
#include "core/descriptor_write.h"
#include "core/file_identity.h"
#include "core/folder_creation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// A record in use, and one being made (not yet locked and listed).
constexpr auto RecordSuffix = ".instance";
constexpr auto NewRecordSuffix = ".new";

// One line per file: its kind and its percent-encoded path, so that no
// character of a path can break the line.
QByteArray Line(CacheFileLedger::Kind kind, const QString& path) {
    return QByteArray(kind == CacheFileLedger::Kind::Recording ? "r " : "t ") +
           QUrl::toPercentEncoding(path, "/") + '\n';
}

struct ParsedEntry {
    CacheFileLedger::Kind kind;
    QString path;
};

std::vector<ParsedEntry> Parse(const QByteArray& record) {
    std::vector<ParsedEntry> entries;
    for (const QByteArray& line : record.split('\n')) {
        if (line.size() < 3 || line[1] != ' ') continue;
        const auto kind = line[0] == 'r' ? CacheFileLedger::Kind::Recording : CacheFileLedger::Kind::Transient;
        entries.push_back({kind, QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(2)))});
    }
    return entries;
}

QByteArray ReadAll(int fd) {
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return content;
        content.append(buffer, read);
    }
}

// The lock of the record at `path` when its process has ended, and the
// record is still the one at `path` (another start may have just handled
// it); -1 otherwise.
int LockEndedRecord(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    const auto opened = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? StatusIfStillAt(fd, path) : std::nullopt;
    if (opened && S_ISREG(opened->st_mode)) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

CacheFileLedger::CacheFileLedger(QString folder, QString cacheDirectory)
    : folder_(std::move(folder)), cacheDirectory_(std::move(cacheDirectory)) {
    CreateFolder(folder_);
    // Locked before it gets the name other starts look for, so that no start
    // ever finds it unlocked while this process runs. A start at the same
    // moment may take the new file for one left by a killed process (it is
    // not locked yet) and remove it: then it is made again.
    for (int attempt = 1;; ++attempt) {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray making = QFile::encodeName(QDir(folder_).filePath(name + QString::fromLatin1(NewRecordSuffix)));
        recordPath_ = QDir(folder_).filePath(name + QString::fromLatin1(RecordSuffix));
        record_ = ::open(making.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (record_ < 0) ThrowSystemError("Cannot create " + QFile::decodeName(making), errno);
        if (::flock(record_, LOCK_EX | LOCK_NB) == 0 &&
            ::rename(making.constData(), QFile::encodeName(recordPath_).constData()) == 0)
            return;
        const int error = errno;
        ::unlink(making.constData());
        ::close(record_);
        if ((error != ENOENT && error != EWOULDBLOCK) || attempt == 3)
            ThrowSystemError("Cannot set up " + recordPath_, error);
    }
}

std::shared_ptr<CacheFileLedger> CacheFileLedger::Unrecorded() {
    return std::shared_ptr<CacheFileLedger>(new CacheFileLedger());
}

CacheFileLedger::~CacheFileLedger() {
    if (record_ < 0) return;
    if (entries_.empty()) ::unlink(QFile::encodeName(recordPath_).constData());
    ::close(record_);
}

void CacheFileLedger::Own(const QString& path, Kind kind) {
    const std::lock_guard lock(mutex_);
    if (record_ < 0) return;
    Append(Line(kind, path));
    entries_.push_back({kind, path});
}

void CacheFileLedger::Append(const QByteArray& lines) {
    if (const int error = WriteAll(record_, lines); error != 0) ThrowSystemError("Cannot write " + recordPath_, error);
}

QStringList CacheFileLedger::DeleteTransientFiles() {
    const std::lock_guard lock(mutex_);
    QStringList deleted;
    std::vector<Entry> remaining;
    QByteArray lines;
    for (const Entry& entry : entries_) {
        if (entry.kind == Kind::Transient && DeleteCacheFile(cacheDirectory_, entry.path)) deleted << entry.path;
        if (!QFileInfo(entry.path).isFile()) continue;
        remaining.push_back(entry);
        lines += Line(entry.kind, entry.path);
    }
    // Written again with what is left; appends go on after it.
    if (::ftruncate(record_, 0) == 0) Append(lines);
    entries_ = std::move(remaining);
    return deleted;
}

CacheFileLedger::LeftBehind CacheFileLedger::CleanUpEndedProcesses() const {
    LeftBehind left;
    if (record_ < 0) return left;
    const QDir folder(folder_);
    const auto names = folder.entryList({QStringLiteral("*") + QString::fromLatin1(RecordSuffix),
                                         QStringLiteral("*") + QString::fromLatin1(NewRecordSuffix)},
                                        QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (path == recordPath_) continue;
        const QByteArray native = QFile::encodeName(path);
        const int fd = LockEndedRecord(native);
        if (fd < 0) continue;
        for (const auto& entry : Parse(ReadAll(fd))) {
            if (!QFileInfo(entry.path).isFile()) continue;
            if (entry.kind == Kind::Recording) {
                left.Recordings << entry.path;
            } else if (DeleteCacheFile(cacheDirectory_, entry.path)) {
                left.Deleted << entry.path;
            } else {
                left.Undeletable << entry.path;
            }
        }
        // Removed while still locked: a start that opened it meanwhile finds it gone.
        ::unlink(native.constData());
        ::close(fd);
    }
    return left;
}

}  // namespace quorvel
