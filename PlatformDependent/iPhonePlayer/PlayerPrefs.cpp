/*
 * Stores player preferences in the standard user defaults and offers them to the engine through an
 * adapter object. Reads and writes pass through the same key mapping, so a value is found under
 * the key it was stored with. InstallPlayerPrefs chooses the folder before it installs the
 * adapter, so code arriving through the interface finds the location already settled.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"

CallbackArray1<bool>& PlayerPrefs::s_DeleteAllCallback = GetPlayerPrefsDeleteAllCallbacks();

std::string GetPreferencesKey(const core::string& key)
{
    std::string mapped(key.c_str(), key.size());
    // The mapping cannot be reversed, and keys can meet: "a@b" and "a_b" both name the entry
    // "a_b".
    for (char& c : mapped)
    {
        if (c == '@')
            c = '_';
    }
    return mapped;
}

bool PlayerPrefs::SetString(const core::string& key, const core::string& value)
{
    foundation::UserDefaults::Standard().SetObject(
        GetPreferencesKey(key), foundation::DefaultsValue::String(std::string(value.c_str(), value.size())));
    return true;
}

core::string PlayerPrefs::GetString(const core::string& key, const core::string& defaultValue)
{
    std::optional<foundation::DefaultsValue> value = foundation::UserDefaults::Standard().ValueForKey(GetPreferencesKey(key));
    // An entry of another kind is not converted to text; the caller gets the default.
    if (!value || value->kind != foundation::DefaultsValue::kString)
        return defaultValue;
    return core::string(value->text.c_str(), value->text.size());
}

int32_t PlayerPrefs::GetInt(const core::string& key, int32_t defaultValue)
{
    std::optional<foundation::DefaultsValue> value = foundation::UserDefaults::Standard().ValueForKey(GetPreferencesKey(key));
    // A number stored with a fractional encoding yields the default and is not rounded.
    if (!value || !value->IsIntegerEncoding())
        return defaultValue;
    return value->IntValue();
}

bool PlayerPrefs::Sync()
{
    std::string error;
    if (foundation::UserDefaults::Standard().Synchronize(&error))
        return true;
    ErrorString(("The player preferences could not be saved: " + error).c_str());
    return false;
}

namespace
{
// Holds no state of its own; it only turns the virtual interface calls into the static ones.
class ShellPlayerPrefs : public PlayerPrefsInterface
{
public:
    bool SetString(const core::string& key, const core::string& value) override { return PlayerPrefs::SetString(key, value); }
    core::string GetString(const core::string& key, const core::string& defaultValue) override
    {
        return PlayerPrefs::GetString(key, defaultValue);
    }
    int32_t GetInt(const core::string& key, int32_t defaultValue) override { return PlayerPrefs::GetInt(key, defaultValue); }
    bool Sync() override { return PlayerPrefs::Sync(); }
};
} // namespace

PlayerPrefsInterface& GetShellPlayerPrefsInterface()
{
    // A function static keeps one address until the process exits, as the installed interface
    // pointer requires.
    static ShellPlayerPrefs s_Prefs;
    return s_Prefs;
}

void InstallPlayerPrefs()
{
    // The store lives in the library's "Preferences", as the phone keeps it:
    // the persistent folder is the app's own, and its saved-file screen lists it.
    // The folder is made when the store is first written, not here.
    const core::string library = GetSystemInfoProvider().GetLibraryPath();
    // Without a library path the defaults folder is left as it was, but the preferences are still
    // installed.
    if (!library.empty())
    {
        const core::string folder = library + "/Preferences";
        foundation::UserDefaults::SetStandardFolder(std::string(folder.c_str(), folder.size()));
    }
    SetPlayerPrefsInterface(&GetShellPlayerPrefsInterface());
}
