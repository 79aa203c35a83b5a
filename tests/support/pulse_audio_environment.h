#pragma once
// For tests on real audio devices: makes sure a PulseAudio daemon with a null
// sink and source runs and that Qt Multimedia can reach it, by sourcing the
// same script the test and run commands use. Must be in place before the
// first audio device is looked up; link the test with quorvel_test_audio and
// it registers itself as a GoogleTest global environment.
#include <gtest/gtest.h>

namespace quorvel::test {

class PulseAudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

}  // namespace quorvel::test
