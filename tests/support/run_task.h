#pragma once
// Runs a coroutine to its end from a test, rethrowing its failure.

#include "core/wait.h"

#include <utility>

namespace zelbo::test {

// Waits (running the event loop) until `task` completes; returns its value or rethrows.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return zelbo::waitFor(std::move(task));
}

}  // namespace zelbo::test
