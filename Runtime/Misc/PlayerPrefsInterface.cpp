#include "Runtime/Misc/PlayerPrefsInterface.h"

namespace
{
PlayerPrefsInterface* s_PlayerPrefs = nullptr;
}

CallbackArray1<bool>& GetPlayerPrefsDeleteAllCallbacks()
{
    static CallbackArray1<bool> s_DeleteAll;
    return s_DeleteAll;
}

void SetPlayerPrefsInterface(PlayerPrefsInterface* prefs)
{
    s_PlayerPrefs = prefs;
}

PlayerPrefsInterface* GetPlayerPrefsInterface()
{
    return s_PlayerPrefs;
}

int32_t PlayerPrefsGetInt(const core::string& key, int32_t defaultValue)
{
    return s_PlayerPrefs != nullptr ? s_PlayerPrefs->GetInt(key, defaultValue) : defaultValue;
}

core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue)
{
    return s_PlayerPrefs != nullptr ? s_PlayerPrefs->GetString(key, defaultValue) : defaultValue;
}

bool PlayerPrefsSetString(const core::string& key, const core::string& value)
{
    return s_PlayerPrefs != nullptr ? s_PlayerPrefs->SetString(key, value) : false;
}

bool PlayerPrefsSync()
{
    return s_PlayerPrefs == nullptr || s_PlayerPrefs->Sync();
}
