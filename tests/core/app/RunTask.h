#pragma once
// Runs a task to its end in a nested event loop and rethrows its failure. (QCoro::waitFor alone
// never returns when the task fails.)

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

inline void runTask(QCoro::Task<>&& task) {
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<> t, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

template <typename T>
T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> result;
    auto guarded = [](QCoro::Task<T> t, std::optional<T>& out, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            out = co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), result, error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
