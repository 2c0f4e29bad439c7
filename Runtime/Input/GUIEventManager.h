#pragma once
// The process-wide first-in-first-out queue of GUI input events: the touch
// layer pushes, the GUI reads, the player loop clears it at the end of every
// frame. Main thread only.

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Input/InputEvent.h"

#include <deque>

class GUIEventManager
{
public:
    void QueueEvent(const InputEvent& event) { m_Events.push_back(event); }
    // False, and the caller's event untouched, when empty.
    bool PopEvent(InputEvent& event);
    void ClearEvents()
    {
        m_RemovedFromFront += m_Events.size();
        m_Events.clear();
    }
    // How many events ever left the queue from its front (pops and clears):
    // a reader that remembers (this + index) finds the event again after
    // others popped events meanwhile.
    uint64_t GetRemovedFromFrontCount() const { return m_RemovedFromFront; }
    int GetEventCount() const { return static_cast<int>(m_Events.size()); }
    // 0 is the oldest; callers pass indices below the count.
    const InputEvent& GetEventAtIndex(int index) const { return m_Events[index]; }
    void RemoveEventAtIndex(int index) { m_Events.erase(m_Events.begin() + index); }
    // The newest event of that display, or null.
    const InputEvent* GetLastEventForDisplay(int displayIndex) const;

private:
    std::deque<InputEvent, stl_allocator<InputEvent, kMemInputId>> m_Events;
    uint64_t m_RemovedFromFront = 0;
};

GUIEventManager& GetGUIEventManager();
