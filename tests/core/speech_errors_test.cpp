/*
 * Checks the texts made from whisper.cpp result codes, and that RecognitionError carries both the
 * code and its text.
 */
#include "core/speech_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

using ::testing::HasSubstr;

TEST(RecognitionErrorMessageTest, EachKnownCodeHasItsOwnMessageNamingTheCode) {
    std::set<std::string> messages;
    for (int code = -9; code <= -1; ++code) {
        const std::string message = RecognitionErrorMessage(code);
        EXPECT_THAT(message, HasSubstr("code " + std::to_string(code))) << code;
        // The set drops equal texts, so nine entries for -9 to -1 mean that no two codes share
        // one.
        messages.insert(message);
    }
    EXPECT_EQ(messages.size(), 9u);
}

TEST(RecognitionErrorMessageTest, OtherCodesShareAMessageThatIncludesTheCode) {
    // Takes -10, just past the known range, and positive codes; zero is not covered.
    for (int code : {-10, -1000, 1, 7}) {
        EXPECT_THAT(RecognitionErrorMessage(code), HasSubstr(std::to_string(code))) << code;
        EXPECT_THAT(RecognitionErrorMessage(code), HasSubstr("failed with whisper.cpp code")) << code;
    }
}

TEST(RecognitionErrorTest, KeepsTheCodeAndItsMessage) {
    const RecognitionError error(-8);
    EXPECT_EQ(error.Code(), -8);
    EXPECT_EQ(error.what(), RecognitionErrorMessage(-8));
    // An error raised without a result code reports none instead of a made-up number.
    EXPECT_EQ(RecognitionError::NoDecodingState().Code(), std::nullopt);
}

}  // namespace
}  // namespace quorvel
