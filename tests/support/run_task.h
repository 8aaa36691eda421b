#pragma once
// Runs a coroutine to its end from a test, rethrowing its failure. (QCoro::waitFor never returns
// when the awaited task throws, so tests that expect failures go through here.)

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zelbo::test {

namespace run_task_detail {

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* failure)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *failure = std::current_exception();
    }
}

inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr* failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
}

}  // namespace run_task_detail

// Waits (running the event loop) until `task` completes; returns its value or rethrows.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(run_task_detail::capture(std::move(task), &failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        QCoro::waitFor(run_task_detail::capture(std::move(task), &value, &failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

}  // namespace zelbo::test
