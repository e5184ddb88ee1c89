#pragma once
// Runs a coroutine from a test and keeps its result or its failure.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
};
template <>
struct Outcome<void> {
    std::exception_ptr failure;
    bool done = false;
};

template <typename T>
QCoro::Task<void> captureInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value = co_await std::move(task);
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

// Starts the task; the outcome fills in as the event loop runs.
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    captureInto(std::move(task), out);
    return out;
}

// Runs the event loop until the outcome is there (at most a few seconds).
template <typename T>
bool settle(const std::shared_ptr<Outcome<T>>& out, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!out->done && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return out->done;
}

// The failure rethrown as E, or none when the outcome did not fail with an E.
template <typename E, typename T>
std::optional<E> failureAs(const std::shared_ptr<Outcome<T>>& out) {
    if (!out->failure) return std::nullopt;
    try {
        std::rethrow_exception(out->failure);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}
