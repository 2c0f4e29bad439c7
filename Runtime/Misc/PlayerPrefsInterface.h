#pragma once
// What the player asks of the shell's persistent preferences. The shell's
// entry installs its store at start-up (tests install their own); until then
// every read gives the caller's default and writes and syncs do nothing.
// Main thread.

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class PlayerPrefsInterface
{
public:
    virtual ~PlayerPrefsInterface() {}
    virtual bool SetString(const core::string& key, const core::string& value) = 0;
    virtual core::string GetString(const core::string& key, const core::string& defaultValue) = 0;
    virtual int32_t GetInt(const core::string& key, int32_t defaultValue) = 0;
    // False when the store could not be written (the store logs why).
    virtual bool Sync() = 0;
};

// Raised by a store that deletes every preference: with false just before,
// with true just after. Made on first use; outlives any installed store.
CallbackArray1<bool>& GetPlayerPrefsDeleteAllCallbacks();

// Null removes the installed store.
void SetPlayerPrefsInterface(PlayerPrefsInterface* prefs);
PlayerPrefsInterface* GetPlayerPrefsInterface();

// Through the installed store, or the defaults above.
int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue);
core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue);
bool PlayerPrefsSetString(const core::string& key, const core::string& value);
// False when the installed store could not be written.
bool PlayerPrefsSync();
