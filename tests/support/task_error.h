#pragma once
// Runs a task to completion and gives the message of the error it failed
// with, so tables of failure cases can compare texts and kinds in one line.
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::test {

// The message of the `Error` the task failed with; a test failure, and an
// empty text, when it succeeded or failed with another kind.
template <typename Error, typename T>
std::string ErrorOf(QCoro::Task<T> task) {
    try {
        wait(std::move(task));
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "failed with another kind of error: " << other.what();
        return {};
    }
    ADD_FAILURE() << "succeeded instead of failing";
    return {};
}

}  // namespace quorvel::test
