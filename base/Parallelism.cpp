/*
 * Shares a fixed budget of helper threads among all copies of a Parallelism through one atomic
 * count. Take lowers it, and Helpers raises it again on release.
 */
#include "base/Parallelism.h"

#include <algorithm>
#include <utility>

namespace pellowrin {

Parallelism::Parallelism(int threads) : m_shared(std::make_shared<Shared>()) {
    m_shared->threads = std::max(threads, 1);
    // The caller's own thread uses one, so 4 threads leave 3 helpers and 1 leaves none.
    m_shared->free.store(m_shared->threads - 1);
}

Parallelism::Helpers::Helpers(Helpers&& other) noexcept
    : m_owner(std::move(other.m_owner)),
      m_free(std::exchange(other.m_free, nullptr)),
      m_count(std::exchange(other.m_count, 0)) {}

Parallelism::Helpers& Parallelism::Helpers::operator=(Helpers&& other) noexcept {
    if (this != &other) {
        // Returns the helpers held so far before their count is overwritten.
        GiveBack();
        m_owner = std::move(other.m_owner);
        m_free = std::exchange(other.m_free, nullptr);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

void Parallelism::Helpers::KeepOnly(int count) {
    const int back = m_count - std::clamp(count, 0, m_count);
    if (back > 0 && m_free != nullptr)
        m_free->fetch_add(back);
    m_count -= back;
}

Parallelism::Helpers Parallelism::Take(int wanted) const {
    Helpers helpers;
    if (wanted <= 0)
        return helpers;
    int free = m_shared->free.load();
    int taken = 0;
    // A failed exchange reloads free, so the share is worked out again: with 3 free, Take(5) gets
    // 3.
    do {
        taken = std::min(free, wanted);
        if (taken <= 0)
            return helpers;
    } while (!m_shared->free.compare_exchange_weak(free, free - taken));
    helpers.m_owner = m_shared;
    helpers.m_free = &m_shared->free;
    helpers.m_count = taken;
    return helpers;
}

}  // namespace pellowrin
