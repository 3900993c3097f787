#pragma once

#include <atomic>
#include <memory>

namespace pellowrin {

// How many threads the whole process may run at once, made once by the program's main and
// handed down by copy: every copy shares one count. A stage that would work beside its
// caller takes helpers from it and gives them back when done; it gets as many as are free
// at that moment, never waits for more, and does the rest in the caller's thread. One thread
// in all is the setting in which no stage ever gets a helper.
class Parallelism {
  public:
    // One thread: the caller's own.
    Parallelism() : Parallelism(1) {}
    // threads in all, the callers' own included (at least 1).
    explicit Parallelism(int threads);

    int Threads() const { return m_shared->threads; }

    // Helper threads taken from the count, given back when this is destroyed.
    class Helpers {
      public:
        Helpers() = default;
        Helpers(Helpers&& other) noexcept;
        Helpers& operator=(Helpers&& other) noexcept;
        Helpers(const Helpers&) = delete;
        Helpers& operator=(const Helpers&) = delete;
        ~Helpers() { GiveBack(); }

        int Count() const { return m_count; }
        // Gives back all but count of them (no more than it holds).
        void KeepOnly(int count);

      private:
        friend class Parallelism;
        void GiveBack() { KeepOnly(0); }
        std::shared_ptr<void> m_owner;  // keeps the count alive while helpers are held
        std::atomic<int>* m_free = nullptr;
        int m_count = 0;
    };

    // Up to wanted helpers beside the caller's own thread: as many as are free now, 0 when
    // none are.
    Helpers Take(int wanted) const;

  private:
    struct Shared {
        int threads = 1;
        std::atomic<int> free{0};  // helpers not taken
    };
    std::shared_ptr<Shared> m_shared;
};

}  // namespace pellowrin
