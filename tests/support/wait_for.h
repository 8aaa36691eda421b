#pragma once
// Blocking wait for a coroutine in tests that also hands back its exception.

#include "core/wait.h"

#include <utility>

namespace zelbo::test {

template <typename T>
T waitFor(QCoro::Task<T> task)
{
    return zelbo::waitFor(std::move(task));
}

}  // namespace zelbo::test
