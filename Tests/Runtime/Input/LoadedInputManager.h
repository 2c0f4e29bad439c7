#pragma once
// An input manager with the defaults in context slot 1 for the helper's
// life, as the global managers' loading puts one there.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"

class LoadedInputManager
{
public:
    LoadedInputManager() { SetManagerPtrInContext(kInputManager, &m_Manager); }
    ~LoadedInputManager() { SetManagerPtrInContext(kInputManager, nullptr); }
    LoadedInputManager(const LoadedInputManager&) = delete;
    LoadedInputManager& operator=(const LoadedInputManager&) = delete;

    InputManager& Get() { return m_Manager; }

private:
    InputManager m_Manager{kMemInput, kCreateObjectDefault};
};
