/*
 * Answers questions about the bundle and the process, and converts between platform and engine
 * strings. Info values come from a property list that is read at the first query and kept; the
 * launch storyboard name is looked up through it and cached separately. VorlaResetBundleInfo drops
 * both caches together, so they cannot disagree about which bundle they describe. The string
 * helpers turn null or unconvertible input into an empty string, so their callers need no null
 * checks on the result.
 */
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/StringObject.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <cstdlib>
#include <cstring>
#include <link.h>
#include <optional>
#include <unistd.h>

namespace
{
    // The player's own manifest, used when the bundle brings no Info.plist.
    const char kManifest[] =
        "<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>com.vorla.player</string>"
        "<key>CFBundleShortVersionString</key><string>1.0</string>"
        "<key>CFBundleVersion</key><string>1</string>"
        "<key>CFBundleExecutable</key><string>vorla-player</string>"
        "<key>UIStatusBarHidden</key><true/>"
        "<key>UIStatusBarStyle</key><string>UIStatusBarStyleDefault</string>"
        "<key>UISupportedInterfaceOrientations</key><array>"
        "<string>UIInterfaceOrientationPortrait</string>"
        "<string>UIInterfaceOrientationLandscapeRight</string>"
        "<string>UIInterfaceOrientationLandscapeLeft</string>"
        "</array>"
        "<key>Vorla_LoadingActivityIndicatorStyle</key><integer>-1</integer>"
        "</dict></plist>";

    // The flag is separate from the value so that a failed read also counts as done and is not
    // repeated at each query.
    bool g_BundleInfoRead = false;
    std::optional<foundation::PropertyListValue> g_BundleInfo;

    bool g_LaunchScreenLooked = false;
    char* g_LaunchScreen = nullptr;
}

const foundation::PropertyListValue* VorlaBundleInfoValue(const char* key)
{
    if (key == nullptr)
        return nullptr;
    if (!g_BundleInfoRead)
    {
        const char* folder = VorlaApplicationDir();
        if (folder != nullptr)
            g_BundleInfo = foundation::ReadPropertyListFile(std::string(folder) + "/Info.plist");
        // The manifest replaces the file as a whole. A key missing from a readable Info.plist
        // gives null and is not looked up in the manifest.
        if (!g_BundleInfo)
            g_BundleInfo = foundation::ParsePropertyList(kManifest);
        g_BundleInfoRead = true;
    }
    return g_BundleInfo ? g_BundleInfo->Find(key) : nullptr;
}

const char* VorlaBundleInfoString(const char* key)
{
    const foundation::PropertyListValue* value = VorlaBundleInfoValue(key);
    return value != nullptr && value->kind == foundation::PropertyListValue::kString ? value->text.c_str() : nullptr;
}

void VorlaResetBundleInfo()
{
    g_BundleInfoRead = false;
    g_BundleInfo.reset();
    g_LaunchScreenLooked = false;
    // Pointers handed out earlier by GetLaunchScreenXib end here; callers must ask again after a
    // reset. Freeing null is allowed, so a reset before the first lookup works.
    free(g_LaunchScreen);
    g_LaunchScreen = nullptr;
}

namespace iphone
{
    const char* GetLaunchScreenXib()
    {
        if (!g_LaunchScreenLooked)
        {
            const char* name = VorlaBundleInfoString("UILaunchStoryboardName");
            // The name is duplicated so that it has its own lifetime, apart from the property list
            // it was read from.
            g_LaunchScreen = name != nullptr ? strdup(name) : nullptr;
            g_LaunchScreenLooked = true;
        }
        return g_LaunchScreen;
    }

    bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
    {
        // The mask selects the bits to change. Without bit 1 or 8 in it there is nothing to do,
        // and the path is not even looked at.
        if ((mask & (1u | 8u)) == 0)
            return true;
        // Either flag bit sets the exclusion. Mask 8 with flags 1 marks the file, mask 8 with
        // flags 0 removes the mark, and mask 1 with flags 0 reports success without touching the
        // file.
        if ((mask & 8u) != 0 || (flags & (1u | 8u)) != 0)
            return VorlaUpdateNoBackupFlag(path, (flags & (1u | 8u)) != 0 ? 1 : 0) > 0;
        return true;
    }
}

core::string GetApplicationExecutablePath()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return core::string();
    // readlink writes no terminator, which is why one byte of the buffer was held back above.
    buffer[length] = '\0';
    return core::string(buffer);
}

namespace
{
    struct DylibList
    {
        dynamic_array<core::string>* names;
        const core::string* executable;
    };

    // Called by dl_iterate_phdr once per loaded image. A result other than 0 would end the walk
    // early, so skipped images return 0 as well.
    int CollectDylib(dl_phdr_info* info, size_t, void* data)
    {
        DylibList& list = *static_cast<DylibList*>(data);
        // The executable itself comes first, with an empty name.
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
            return 0;
        core::string name(info->dlpi_name);
        // Also drops the executable when it is listed under its full path instead of an empty
        // name.
        if (name != *list.executable)
            list.names->push_back(name);
        return 0;
    }
}

dynamic_array<core::string> GetLoadedDylibs()
{
    dynamic_array<core::string> names;
    core::string executable = GetApplicationExecutablePath();
    // Pointers to locals are fine here, since the walk finishes before this function returns.
    DylibList list = {&names, &executable};
    dl_iterate_phdr(&CollectDylib, &list);
    return names;
}

core::string MakeString(const foundation::String* string)
{
    if (string == nullptr)
        return core::string();
    std::optional<std::string> utf8 = string->UTF8();
    return utf8 ? core::string(utf8->data(), utf8->size()) : core::string();
}

namespace
{
    foundation::String StringFromUTF8(const char* text, size_t length)
    {
        std::optional<foundation::String> string = foundation::String::FromUTF8(text, length);
        return string ? std::move(*string) : foundation::String();
    }
}

foundation::String MakeNSString(const char* text)
{
    return text != nullptr ? StringFromUTF8(text, strlen(text)) : foundation::String();
}

foundation::String MakeNSString(const core::string& text)
{
    return StringFromUTF8(text.c_str(), text.size());
}

core::string CreateCppStringFromNSString(const foundation::String* string)
{
    return MakeString(string);
}

core::string CreateCppStringFromNSString(const foundation::PropertyListValue* object)
{
    if (object == nullptr || object->kind != foundation::PropertyListValue::kString)
        return core::string();
    return core::string(object->text.data(), object->text.size());
}

foundation::PropertyListValue CreateDictWithCapacity(size_t count)
{
    foundation::PropertyListValue dictionary;
    dictionary.kind = foundation::PropertyListValue::kDictionary;
    // This only reserves room; the dictionary still has no entries.
    dictionary.entries.reserve(count);
    return dictionary;
}

void AddKeyValuePair(foundation::PropertyListValue* dictionary, const char* key, const char* value)
{
    if (dictionary == nullptr || dictionary->kind != foundation::PropertyListValue::kDictionary)
        return;
    // Both sides go through the string object, so bad UTF-8 becomes "".
    foundation::PropertyListValue text;
    text.kind = foundation::PropertyListValue::kString;
    // The result of UTF8() is used unchecked because MakeNSString yields text that was accepted as
    // UTF-8, or the empty string. A null value is therefore stored as "", and a null key becomes
    // the key "".
    text.text = *MakeNSString(value).UTF8();
    dictionary->Set(*MakeNSString(key).UTF8(), std::move(text));
}
