#pragma once
// Which files in the cache this process made, so that what a process leaves
// behind when it is killed is cleaned at a later start, and never a file of a
// process that still runs (several may share one HOME). Each process has one
// record in the ledger's folder: a file it holds an exclusive lock on for as
// long as it runs (the kernel lets go of it however the process ends),
// listing every file the process owns, each written before the file is made.
// A ledger without a record (made by Unrecorded, when the folder cannot be
// made) records nothing and cleans nothing up. Thread-safe.
//
//   CacheFileLedger ledger(folder, cacheDirectory);
//   ledger.CleanUpEndedProcesses();            // at start
//   ledger.Own(path, CacheFileLedger::Kind::Transient);  // then create it
//   ledger.DeleteTransientFiles();             // at a normal end
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace quorvel {

class CacheFileLedger {
public:
    // A transient file (an import copy, converted audio) is deleted when its
    // process ends; a recording is the only copy of what the user said and
    // is kept.
    enum class Kind { Transient, Recording };

    // What the processes that ended without cleaning up left behind.
    struct LeftBehind {
        QStringList Deleted;      // their transient files, now gone
        QStringList Undeletable;  // transient files that could not be deleted
        QStringList Recordings;   // their recordings, kept where they are
    };

    // Opens this process's record in `folder` (created when missing). Files
    // are only ever deleted inside `cacheDirectory`. Throws
    // std::runtime_error when the record cannot be made.
    CacheFileLedger(QString folder, QString cacheDirectory);
    // A ledger that records nothing and cleans nothing up.
    static std::shared_ptr<CacheFileLedger> Unrecorded();
    // Lets go of the record; it is removed when it lists nothing that still
    // exists, else a later start takes care of what it lists.
    ~CacheFileLedger();
    CacheFileLedger(const CacheFileLedger&) = delete;
    CacheFileLedger& operator=(const CacheFileLedger&) = delete;

    // Adds `path` to this process's record; call it before the file is made.
    // Throws std::runtime_error when the record cannot be written.
    void Own(const QString& path, Kind kind);

    // Deletes every transient file this process owns that still exists and
    // returns their paths; the record keeps only what still exists.
    QStringList DeleteTransientFiles();

    // Handles the record of every process that has ended: deletes its
    // transient files, reports its recordings, and removes the record, so
    // each is reported once. Records of running processes are not touched.
    LeftBehind CleanUpEndedProcesses() const;

private:
    struct Entry {
        Kind kind;
        QString path;
    };

    CacheFileLedger() = default;
    void Append(const QByteArray& lines);

    QString folder_;
    QString cacheDirectory_;
    QString recordPath_;
    int record_ = -1;
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace quorvel
