#pragma once
// The save dialog: shows the system's save dialog with a suggested file name
// and writes the bytes where the user says. Main thread only; the dialog is
// window-modal and never runs a nested event loop.
#include "platform/device/i_file_saver.h"

namespace quorvel {

class FileSaver : public platform::IFileSaver {
public:
    // The file is written atomically: a failed write leaves any earlier file as it was.
    QCoro::Task<platform::FileSaverResult> SaveAsync(QString fileName, QByteArray content,
                                           std::stop_token cancellationToken) override;
};

}  // namespace quorvel
