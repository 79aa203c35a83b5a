#pragma once
// Where the application keeps its own files, shared by every service that
// builds these paths.
#include "platform/device/file_system.h"

#include <QDir>
#include <QString>

namespace quorvel {

// Also the window title.
inline constexpr auto AppFolderName = "Quorvel";
inline constexpr auto WhisperModelFileName = "ggml-small.bin";
// Suffix of recordings and of converted audio files.
inline constexpr auto WavFileExtension = ".wav";

// The application cache folder: the platform cache directory joined with AppFolderName.
inline QString ApplicationCacheFolder(const platform::FileSystem& fileSystem) {
    return QDir(fileSystem.CacheDirectory()).filePath(QString::fromUtf8(AppFolderName));
}

// The speech model's path: WhisperModelFileName in the application cache
// folder, where start-up provides it and the speech service loads it.
inline QString ApplicationModelPath(const platform::FileSystem& fileSystem) {
    return QDir(ApplicationCacheFolder(fileSystem)).filePath(QString::fromUtf8(WhisperModelFileName));
}

// Where each running process records the cache files it made (CacheFileLedger).
inline QString CacheFileLedgerFolder(const platform::FileSystem& fileSystem) {
    return QDir(ApplicationCacheFolder(fileSystem)).filePath(QStringLiteral("instances"));
}

}  // namespace quorvel
