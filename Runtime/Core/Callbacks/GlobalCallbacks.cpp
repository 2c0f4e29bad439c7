#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

// Constant-initialised: usable by static initialisers of other files.
constinit GlobalCallbacks gGlobalCallback{};

GlobalCallbacks& GlobalCallbacks::Get()
{
    return gGlobalCallback;
}
