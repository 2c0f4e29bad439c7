#pragma once
// Small platform utilities used across the shell: the bundle's info values,
// the launch storyboard name, the file-flag bridge, the executable path, the
// loaded libraries and the conversions between platform and engine strings.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace foundation
{
class String;
struct PropertyListValue;
}

// The bundle's info value for a key: the application folder's "Info.plist"
// when it has one, else the player's build-time manifest. Null when absent.
const foundation::PropertyListValue* VorlaBundleInfoValue(const char* key);
// The same when it is a text; null otherwise.
const char* VorlaBundleInfoString(const char* key);
// Forgets the bundle's info (and the launch storyboard name read from it) so
// the next query reads it again (the entry's --bundle option, tests).
void VorlaResetBundleInfo();

namespace iphone
{
    // "UILaunchStoryboardName", looked up once (also when absent: then null).
    const char* GetLaunchScreenXib();
    // Flag bits 1 and 8 both mean "excluded from backups" here.
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
}

core::string GetApplicationExecutablePath();
// Every image loaded into the process in load order, without the executable.
dynamic_array<core::string> GetLoadedDylibs();

// The string's UTF-8 form; a null string, or one without UTF-8 form, gives
// the empty string.
core::string MakeString(const foundation::String* string);
// Never nil: a null pointer or text that is not valid UTF-8 gives the empty
// string object.
foundation::String MakeNSString(const char* text);
foundation::String MakeNSString(const core::string& text);
core::string CreateCppStringFromNSString(const foundation::String* string);
// A plain object: its text when it is a string, else the empty string.
core::string CreateCppStringFromNSString(const foundation::PropertyListValue* object);
// An empty mutable dictionary with room for count entries.
foundation::PropertyListValue CreateDictWithCapacity(size_t count);
// Sets the string object of value for the string object of key; a null
// dictionary (or one that is not a dictionary) is left alone.
void AddKeyValuePair(foundation::PropertyListValue* dictionary, const char* key, const char* value);
