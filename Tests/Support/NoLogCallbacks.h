#pragma once
// Runs the log with no callback registered, as the player does; the test
// start-up registers one. Puts the callbacks back on exit.

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

class NoLogCallbacks
{
public:
    NoLogCallbacks() : m_Saved(GlobalCallbacks::Get().logMessage) { GlobalCallbacks::Get().logMessage.Clear(); }
    ~NoLogCallbacks() { GlobalCallbacks::Get().logMessage = m_Saved; }
    NoLogCallbacks(const NoLogCallbacks&) = delete;
    NoLogCallbacks& operator=(const NoLogCallbacks&) = delete;

private:
    decltype(GlobalCallbacks::logMessage) m_Saved;
};
