#pragma once
// What dynamic fonts ask of the platform: installed fonts by family name and
// the system's fallback families. The shell installs both at start-up; a null
// member is the least default: no system font is found, and the platform adds
// no fallback families. Main thread.

#include "Runtime/Core/String.h"

struct SystemFontDescription
{
    core::string family;
    core::string path;
    bool bold = false;
    bool italic = false;
};

struct TextRenderingPlatformHooks
{
    // The best installed match of the family and traits; an empty path when none.
    SystemFontDescription (*resolveFontByFamilyName)(const core::string& family, bool bold, bool italic);
    // Null-terminated family names.
    const char** (*getFontFallbacks)();
};

void SetTextRenderingPlatformHooks(const TextRenderingPlatformHooks& hooks);
const TextRenderingPlatformHooks& GetTextRenderingPlatformHooks();
