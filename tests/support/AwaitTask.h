#pragma once
// Runs a coroutine to its end from a test function, in a nested event loop that gives up after a
// time limit. Unlike QCoro::waitFor it hands a failure of the coroutine back to the test (as the
// same exception) instead of waiting for ever.

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {
namespace detail {
template <typename T>
struct AwaitState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool done = false;
    QPointer<QEventLoop> loop;
};

// The state is shared, so a coroutine that outlives a timed-out wait writes into live memory.
template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result = true;
        } else {
            state->result = co_await std::move(task);
        }
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
    if (state->loop) state->loop->quit();
}
}  // namespace detail

template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    QEventLoop loop;
    auto state = std::make_shared<detail::AwaitState<T>>();
    state->loop = &loop;
    auto runner = detail::runInto<T>(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!state->done) throw std::runtime_error("the coroutine did not finish in time");
    if (state->failure) std::rethrow_exception(state->failure);
    if constexpr (!std::is_void_v<T>) return std::move(*state->result);
}
// A coroutine started from a test that goes on while the test drives the screen (a dialog it
// awaits, for example); the test waits for done() with a bounded QTRY.
template <typename T>
class StartedTask {
public:
    explicit StartedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<detail::AwaitState<T>>()), m_runner(detail::runInto<T>(std::move(task), m_state)) {}
    bool done() const { return m_state->done; }
    // The result of a finished coroutine; its failure is thrown again.
    T result() const {
        if (!m_state->done) throw std::runtime_error("the coroutine has not finished");
        if (m_state->failure) std::rethrow_exception(m_state->failure);
        if constexpr (!std::is_void_v<T>) return *m_state->result;
    }

private:
    std::shared_ptr<detail::AwaitState<T>> m_state;
    QCoro::Task<void> m_runner;
};
}  // namespace testsupport
