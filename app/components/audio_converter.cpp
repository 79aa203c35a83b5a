/*
 * Runs ffmpeg as a child process and turns its outcome into a return or an exception. Convert
 * checks for a stop and a free output name, sets up the process and hands it to RunToEnd, which
 * returns only after an ordinary exit; Convert then judges the exit code. An exception from the
 * run or that judgement passes through one handler, which deletes the output.
 */
#include "app/components/audio_converter.h"

#include "base/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

namespace quorvel::components::pages {
namespace {

using namespace std::chrono_literals;

// How often a running conversion looks for a stop request.
constexpr auto StopCheckInterval = 100ms;

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

void RunToEnd(QProcess& process, const QString& program, std::stop_token stop) {
    process.start(QIODevice::ReadOnly);
    // -1 means no time limit, so false means that the start failed, not that it was slow.
    if (!process.waitForStarted(-1)) {
        throw ConversionError(QStringLiteral("The audio converter \"%1\" could not be started (%2). Is ffmpeg installed?")
                                  .arg(program, process.errorString())
                                  .toStdString());
    }
    // waitForFinished drains both pipes while it waits, so a converter that
    // writes a lot never blocks on a full pipe.
    while (!process.waitForFinished(static_cast<int>(StopCheckInterval.count()))) {
        // False also comes back when the process has already ended, not just on a timeout; without
        // this exit the loop could spin for ever.
        if (process.state() == QProcess::NotRunning) break;
        if (stop.stop_requested()) {
            process.kill();
            // Waits until the killed process is gone, so that it no longer writes the output when
            // Convert deletes it.
            process.waitForFinished(-1);
            throw OperationCanceled();
        }
    }
    // Checked before the exit code, which means nothing after a crash.
    if (process.exitStatus() == QProcess::CrashExit) {
        throw ConversionError(QStringLiteral("The audio converter \"%1\" was ended by a signal before it finished.")
                                  .arg(program)
                                  .toStdString());
    }
}

}  // namespace

AudioConverter::AudioConverter(QString program) : program_(std::move(program)) {}

QStringList AudioConverter::Arguments(const QString& input, const QString& output) {
    // -vn, -sn and -dn drop video, subtitles and data. One second of the result takes 16,000
    // samples x 2 bytes x 1 channel = 32,000 bytes, plus the WAV header.
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
            QStringLiteral("error"),    QStringLiteral("-n"),           QStringLiteral("-i"),
            Absolute(input),            QStringLiteral("-vn"),          QStringLiteral("-sn"),
            QStringLiteral("-dn"),      QStringLiteral("-ac"),          QStringLiteral("1"),
            QStringLiteral("-ar"),      QStringLiteral("16000"),        QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le"), QStringLiteral("-f"),          QStringLiteral("wav"),
            Absolute(output)};
}

void AudioConverter::Convert(const QString& input, const QString& output, std::stop_token stop) const {
    if (stop.stop_requested()) throw OperationCanceled();
    // Deleting a failed output is only safe for a file this call made.
    if (QFileInfo::exists(output))
        throw ConversionError("The conversion's output already exists: " + output.toStdString());
    QProcess process;
    process.setProgram(program_);
    process.setArguments(Arguments(input, output));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    try {
        RunToEnd(process, program_, stop);
        if (process.exitCode() != 0) {
            // Exit code 1 with the error text "bad input" gives "ffmpeg exited with code 1.
            // Errors: bad input".
            const auto errors = QString::fromUtf8(process.readAllStandardError());
            throw ConversionError((QString::fromLatin1(ExitCodeText) + QString::number(process.exitCode()) +
                                   QString::fromLatin1(ErrorOutputText) + errors)
                                      .toStdString());
        }
    } catch (...) {
        QFile::remove(output);
        throw;
    }
}

}  // namespace quorvel::components::pages
