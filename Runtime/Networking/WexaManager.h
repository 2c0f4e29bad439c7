#pragma once
// The low-level transport's process-wide manager and its hooks: a clean-up
// registered with the ordered runtime clean-up and a suspend notice. No part
// of this player makes a manager, so both hooks normally find none and
// return at once. Main thread.

#include "Runtime/Networking/NetLibraryManager.h"

#include <cstdint>

class WexaManager
{
public:
    // Makes the process's manager and puts its step in the player loop and
    // its suspend hook in the engine's callbacks; null when one exists.
    static WexaManager* Create(int mode, int workerCount);

    // With the flag set and an active manager, notes that the network keeps
    // working while the application is suspended.
    static void Suspend(bool suspending);
    // Takes the transport out of the player loop, the engine's network
    // interface and the suspend callbacks, then destroys it. Nothing without a manager.
    static void Cleanup();

    NetLibraryManager& GetNetLibraryManager() { return m_Library; }
    bool IsActive() const { return m_Active; }

private:
    WexaManager(int mode, int workerCount) : m_Library(mode, workerCount) {}
    ~WexaManager() = default;

    NetLibraryManager m_Library;
    bool m_Active = true;
};

// The manager or null.
WexaManager* GetWexaManagerPtr();

// The transport library version the module announces at set-up.
extern uint32_t g_WexaLibraryVersion;
constexpr uint32_t kWexaLibraryVersion = 0x30001;

// The ordered runtime clean-up's entry for the transport.
void WexaManagerCleanupCallback(void* userData);
