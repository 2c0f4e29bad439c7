/*
 * Pops GUI events from the front of the queue and searches it from the back for a display's
 * newest.
 */
#include "Runtime/Input/GUIEventManager.h"

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager("GUIEventManager", nullptr, kMemInput, 16,
                                                 kRuntimeStaticCreateOnFirstAccess, 0);
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Events.empty())
        return false;
    event = m_Events.front();
    m_Events.pop_front();
    // Keeps remembered positions valid: after a pop, index 3 becomes 2 while this count grows by
    // one.
    ++m_RemovedFromFront;
    return true;
}

const InputEvent* GUIEventManager::GetLastEventForDisplay(int displayIndex) const
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager;
}
