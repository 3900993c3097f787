#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace pellowrin {

// The one way work crosses from one thread to another: a queue of at most capacity items,
// its room made when it is made, so that handing an item over never allocates. A producer
// waits while it is full, a consumer while it is empty. Stop ends every wait at once and
// drops what is queued (the side that stops no longer needs it); Close lets the consumer
// drain what is there first. Done and WaitIdle let a producer wait until the consumer has
// finished with everything handed over, not merely taken it.
template <typename T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t capacity) : m_ring(capacity < 1 ? 1 : capacity) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Waits for room, then moves item in; false (item left as it was) once stopped.
    bool Push(T& item) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_count < m_ring.size(); });
        return PushLocked(item, lock);
    }
    // Moves item in only if there is room now.
    bool TryPush(T& item) {
        std::unique_lock lock(m_mutex);
        if (m_count == m_ring.size())
            return false;
        return PushLocked(item, lock);
    }

    // Waits for an item and moves it out; false once stopped, or closed with nothing left.
    // Every item popped counts as in hand until Done.
    bool Pop(T& item) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_closed || m_count > 0; });
        return PopLocked(item, lock);
    }
    // Moves an item out only if one is there now.
    bool TryPop(T& item) {
        std::unique_lock lock(m_mutex);
        return PopLocked(item, lock);
    }

    // The consumer has finished with an item it popped.
    void Done() {
        {
            const std::lock_guard lock(m_mutex);
            --m_inHand;
        }
        m_changed.notify_all();
    }
    // Waits until every item pushed has been popped and finished with, or the queue stopped.
    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || (m_count == 0 && m_inHand == 0); });
    }

    // Nothing more is pushed: a consumer takes what is there, then Pop gives false.
    void Close() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }
    // Every wait ends and what is queued is dropped.
    // A writer that failed stops its queue, perhaps for want of memory: dropping allocates
    // nothing.
    void Stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            for (; m_count > 0; --m_count, m_head = (m_head + 1) % m_ring.size()) {
                [[maybe_unused]] const T dropped = std::move(m_ring[m_head]);
            }
        }
        m_changed.notify_all();
    }
    bool Stopped() const {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }

  private:
    bool PushLocked(T& item, std::unique_lock<std::mutex>& lock) {
        if (m_stopped)
            return false;
        m_ring[(m_head + m_count) % m_ring.size()] = std::move(item);
        ++m_count;
        lock.unlock();
        m_changed.notify_all();
        return true;
    }
    bool PopLocked(T& item, std::unique_lock<std::mutex>& lock) {
        if (m_stopped || m_count == 0)
            return false;
        item = std::move(m_ring[m_head]);
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
        ++m_inHand;
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<T> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::size_t m_inHand = 0;
    bool m_closed = false;
    bool m_stopped = false;
};

}  // namespace pellowrin
