#pragma once
// Runs the changes of one store one after another. A change holds its turn from before it
// reads the store's list until the service's reply has been applied, so a second change
// builds on the result of the first instead of on the list the first one replaced.
//
// Single UI thread only: nothing is locked, waiting changes are resumed from the event loop.

#include <coroutine>
#include <deque>

class ChangeQueue {
public:
    class Turn;

    ChangeQueue() = default;
    ChangeQueue(const ChangeQueue&) = delete;
    ChangeQueue& operator=(const ChangeQueue&) = delete;

    // co_await queue.next() → a Turn; the next change starts once the Turn is destroyed.
    auto next() {
        struct Awaiter {
            ChangeQueue& queue;
            bool await_ready() noexcept {
                if (queue.m_busy) return false;
                queue.m_busy = true;
                return true;
            }
            void await_suspend(std::coroutine_handle<> waiting) { queue.m_waiting.push_back(waiting); }
            Turn await_resume() noexcept { return Turn(&queue); }
        };
        return Awaiter{*this};
    }

    bool busy() const { return m_busy; }
    int waiting() const { return static_cast<int>(m_waiting.size()); }

    class Turn {
    public:
        Turn(Turn&& other) noexcept : m_queue(other.m_queue) { other.m_queue = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (m_queue) m_queue->handOn();
        }

    private:
        friend class ChangeQueue;
        explicit Turn(ChangeQueue* queue) : m_queue(queue) {}
        ChangeQueue* m_queue;
    };

private:
    // The turn passes straight to the first waiting change (the queue stays busy), which is
    // resumed from the event loop rather than inside the finishing change's frame.
    void handOn();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
