#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pellowrin {

// What a window lets through while a conversion run owns its thread: no second run starts
// inside the first, and an exit request or a dropped file made during the run is kept and takes
// effect once the run is over. The same rules for every window back end.
class RunGate {
  public:
    // False when a run is already going on.
    bool Begin() {
        if (m_running)
            return false;
        m_running = true;
        ++m_runsStarted;
        return true;
    }
    void End() { m_running = false; }

    bool Running() const { return m_running; }
    int RunsStarted() const { return m_runsStarted; }

    // True when the request is kept for later because a run is going on.
    bool DeferExit() {
        if (!m_running)
            return false;
        m_exitRequested = true;
        return true;
    }
    bool DeferDrop(const std::string& path) {
        if (!m_running)
            return false;
        m_droppedDuringRun = path;
        return true;
    }

    // A run's progress texts come thousands of times a second, and only the one that is
    // painted is ever seen: during a run the status line's text is held here until the next
    // repaint, message box or the run's end takes it. True when the text is held.
    bool HoldStatus(const std::string& text) {
        if (!m_running || text.empty())
            return false;
        m_statusHeld = true;
        return true;
    }
    bool TakeHeldStatus() { return std::exchange(m_statusHeld, false); }

    // What was kept during the run, each handed out once.
    std::optional<std::string> TakeDrop() { return std::exchange(m_droppedDuringRun, {}); }
    bool TakeExit() { return std::exchange(m_exitRequested, false); }

  private:
    bool m_running = false;
    int m_runsStarted = 0;
    bool m_exitRequested = false;
    bool m_statusHeld = false;
    std::optional<std::string> m_droppedDuringRun;
};

}  // namespace pellowrin
