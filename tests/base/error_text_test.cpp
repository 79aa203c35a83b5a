#include "base/error_text.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvel {
namespace {

const QString Fallback = QStringLiteral("fallback");

template <class E>
std::exception_ptr Thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(DescribeErrorTest, AnExceptionShowsItsMessageOrTheFallback) {
    const struct {
        const char* name;
        std::exception_ptr error;
        QString expected;
    } cases[] = {
        {"a standard exception", Thrown(std::runtime_error("disk full")), QStringLiteral("disk full")},
        {"one of our own kinds", Thrown(FileNotFound("gone: a.wav")), QStringLiteral("gone: a.wav")},
        {"a non-ASCII message", Thrown(std::runtime_error("Übersicht ✓")), QStringLiteral("Übersicht ✓")},
        {"an empty message", Thrown(std::runtime_error("")), Fallback},
        {"not a std::exception", Thrown(42), Fallback},
        {"no exception at all", std::exception_ptr(), Fallback},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeError(c.error, Fallback), c.expected) << c.name;
}

TEST(DescribeErrorTest, AnExceptionWithoutMessageHasAReadableDefault) {
    EXPECT_EQ(DescribeError(Thrown(42)), QStringLiteral("an unknown error"));
}

TEST(DescribeErrorTest, AnOptionalDescriptionShowsItselfOrTheFallback) {
    EXPECT_EQ(DescribeError(QStringLiteral("denied"), Fallback), QStringLiteral("denied"));
    EXPECT_EQ(DescribeError(std::nullopt, Fallback), Fallback);
    EXPECT_EQ(DescribeError(QString(), Fallback), Fallback);
    EXPECT_EQ(DescribeError(std::nullopt), QString());
}

}  // namespace
}  // namespace quorvel
