#pragma once
// Fixed facts about the running player: platform, operating-system family,
// sensors, culture codes of the shell's language numbers, and the active
// colour space. Any thread may ask the constant ones; the colour space is main thread.

namespace systeminfo
{
int GetRuntimePlatform();
const char* GetRuntimePlatformString();
int GetOperatingSystemFamily();
bool SupportsAccelerometer();
bool SupportsLocationService();
// The lower-case culture code; empty for numbers outside 0 to 41.
const char* GetSystemLanguageCulture(int language);
} // namespace systeminfo

// The player settings' colour space, or -1 while they are not loaded.
int GetActiveColorSpace();
