#pragma once
// The engine's persistent key-value store over the application's standard
// user defaults. Nothing is cached here: every call reads or writes the store.
// Main thread (the store itself is thread-safe).

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <string>

class PlayerPrefsInterface;

class PlayerPrefs
{
public:
    // Returns true; the value reaches the disk at the next Sync.
    static bool SetString(const core::string& key, const core::string& value);
    // The stored text, or the default when the entry is missing or not a text.
    static core::string GetString(const core::string& key, const core::string& defaultValue);
    // The stored integer (a number with an integer or boolean encoding), else the default.
    static int32_t GetInt(const core::string& key, int32_t defaultValue);
    // Writes the store; false, with the reason logged, when it cannot be
    // written (the previous file stays whole).
    static bool Sync();

    // Raised with false before and true after all preferences are deleted;
    // nothing here deletes them all. The engine-wide array of the interface.
    static CallbackArray1<bool>& s_DeleteAllCallback;
};

// Every '@' of the engine key becomes '_'.
std::string GetPreferencesKey(const core::string& key);

// The store the player reaches through its preferences interface; the entry
// installs it with SetPlayerPrefsInterface.
PlayerPrefsInterface& GetShellPlayerPrefsInterface();

// Points the standard user defaults at the library's "Preferences" folder and
// installs the store as the player's preferences. The entry calls it once
// the folders are known.
void InstallPlayerPrefs();
