#pragma once
// Converts any audio or video file that ffmpeg reads into the 16 kHz mono
// 16-bit WAV audio that speech recognition reads. ffmpeg runs as a child
// process started with an argument list (never through a shell), with no
// standard input and quiet logging, so that on failure its standard error
// holds just the error. Usable on its own; any thread (Convert blocks).
//
//   AudioConverter converter;
//   converter.Convert(u"/cache/in.mp3"_s, u"/cache/out.wav"_s, stop.get_token());
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <stop_token>

namespace quorvel::components::pages {

// A conversion that could not start, was ended by a signal, or failed.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioConverter {
public:
    static constexpr auto DefaultProgram = "ffmpeg";
    // The failure message: first text, exit code, second text, standard error.
    static constexpr auto ExitCodeText = "ffmpeg exited with code ";
    static constexpr auto ErrorOutputText = ". Errors: ";

    // `program` is looked up in PATH unless it is a path; tests give a script.
    explicit AudioConverter(QString program = QString::fromLatin1(DefaultProgram));

    const QString& Program() const { return program_; }

    // The converter's arguments for `input` and `output` (absolute paths,
    // so no name can be read as an option or a protocol).
    static QStringList Arguments(const QString& input, const QString& output);

    // Writes `output`, which must not exist yet, from `input`, and waits for
    // the converter, reading both of its pipes as it writes. A stop request
    // kills it and throws OperationCanceled. Throws ConversionError when it
    // cannot start, ends by a signal or exits with a code other than 0. On
    // any failure the partial output is deleted.
    void Convert(const QString& input, const QString& output, std::stop_token stop) const;

private:
    QString program_;
};

}  // namespace quorvel::components::pages
