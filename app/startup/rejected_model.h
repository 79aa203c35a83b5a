#pragma once
// What start-up does with a model file that whisper.cpp cannot load: it is
// not kept as the model. Main thread.
#include <QString>

namespace quorvel::services::model {

// A rejected model found in place is kept beside it under this suffix, in
// case it is worth something to its owner; a later one replaces it.
inline constexpr auto RejectedModelSuffix = ".unusable";

// Clears the model path of the rejected model at `path` so that a download
// can take its place, and returns what the page says about it. The
// application's own download is removed; a file found in place is moved to
// `path` + RejectedModelSuffix. Throws std::runtime_error, naming the file and
// what the user can do, when `path` is a symbolic link (its target is the
// user's own file and is left alone) or the file cannot be moved or removed.
QString PutRejectedModelAway(const QString& path, bool ownDownload);

// Removes the application's own download at `path`, which whisper.cpp cannot
// load either, and throws std::runtime_error saying so.
[[noreturn]] void RejectDownloadedModel(const QString& path);

}  // namespace quorvel::services::model
