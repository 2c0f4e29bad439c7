#pragma once
// Installed fonts by family name, for the dynamic-font system when a text asks
// for a family the app does not ship.

#include "Runtime/Core/String.h"

namespace coretext
{
struct FontDescriptor;
}

// All four texts empty and both flags false: no such font is installed.
struct FontDescription
{
    core::string name;
    core::string family;
    core::string style;
    core::string path;
    bool bold = false;
    bool italic = false;

    bool IsEmpty() const { return name.empty() && family.empty() && style.empty() && path.empty() && !bold && !italic; }
};

// The installed font of that family closest to the traits; the family must
// match, the traits only guide the choice.
FontDescription PlatformResolveFontByFamilyName(const core::string& family, bool bold, bool italic);
FontDescription ExtractFontDescriptorData(const coretext::FontDescriptor& descriptor);
