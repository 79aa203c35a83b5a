#pragma once
// A PulseAudio daemon of the test process's own, for devices that come and
// go: the test loads and unloads sinks and sources, and kills the daemon and
// starts it again on the same socket. Qt Multimedia connects to its sound
// server once per process, so the daemon runs from before the first test:
// link the test with quorvel_test_own_pulse, which registers the GoogleTest
// environment that starts it and points PULSE_SERVER at it.
//
// The daemon starts with a null source named `microphone` as its only
// input (the sine source hands over its audio seconds late); its outputs are
// the test's own (NullSinkMonitor): the first one loaded is the default.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

class OwnPulseDaemon {
public:
    static constexpr auto MicrophoneName = "microphone";

    // The process's daemon; it runs while the tests do.
    static OwnPulseDaemon& Instance();

    // Ends it at once (SIGKILL), as a crash would; returns once it has gone.
    void Kill();
    // Stops it where it stands (SIGSTOP), as a hung server: every call into
    // it waits. Resume lets it go on (SIGCONT).
    void Stall();
    void Resume();
    // Starts it again, as it was first started, on the same socket; returns
    // once it answers. Throws std::runtime_error when it does not.
    void Start();

    // The module index of the microphone: unloading it unplugs the microphone.
    QString MicrophoneModule() const;
    // Loads the microphone again, as the default input.
    void PlugMicrophone();

    OwnPulseDaemon();
    ~OwnPulseDaemon();
    OwnPulseDaemon(const OwnPulseDaemon&) = delete;
    OwnPulseDaemon& operator=(const OwnPulseDaemon&) = delete;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
};

}  // namespace quorvel::test
