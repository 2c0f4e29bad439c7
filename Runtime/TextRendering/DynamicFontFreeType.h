#pragma once
// Dynamic fonts over FreeType: the library's life with the engine's
// allocator, each font's faces, the search for a face that has a character
// (the font's own faces, its fallback fonts, system fonts, fallback family
// names, the built-in font) and the system-font cache. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <map>

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_MemoryRec_* FT_Memory;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
void InitializeFreeType();
void CleanupFreeType();
FT_Library GetFreeTypeLibrary();

// FreeType's load flags for a rendering mode; the render mode is bits 16-19.
int32_t GetLoadTarget(int unused, int renderingMode);
const dynamic_array<core::string>& GetFallbacks();

// A face's key: family compared as unsigned bytes, then style bits.
struct FontRef
{
    core::string family;
    uint32_t style = 0;

    bool operator<(const FontRef& other) const;
};

struct OSFont
{
    core::string path;
    int32_t faceIndex = 0;
};

typedef dynamic_array<PPtr<TextRendering::Font>> FallbackFonts;

class DynamicFontData
{
public:
    DynamicFontData();
    ~DynamicFontData();
    DynamicFontData(const DynamicFontData&) = delete;
    DynamicFontData& operator=(const DynamicFontData&) = delete;

    FT_Face GetFaceForFontRef(const FontRef& ref, const FallbackFonts& fallbacks);
    FT_Face GetFaceForFontRefFromOSFonts(const FontRef& ref);
    FT_Face GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const FallbackFonts& fallbacks,
                                                 uint32_t character);
    FT_Face GetFaceForCharacter(const dynamic_array<core::string>& names, const FallbackFonts& fallbacks,
                                uint32_t style, uint32_t character);
    bool GetFontMetricsForFace(const dynamic_array<core::string>& names, int size, const FallbackFonts& fallbacks,
                               float& ascent, float& lineSpacing);

    // Null faces are kept: a face that failed to open counts as present.
    typedef std::map<FontRef, FT_Face, std::less<FontRef>, stl_allocator<std::pair<const FontRef, FT_Face>, kMemFontId>> FaceMap;
    FaceMap& GetFaces() { return m_Faces; }
    bool HasAnyFace() const { return !m_Faces.empty(); }

private:
    FaceMap m_Faces;
};

// The system-font cache as it stands (tests).
bool GetCachedOSFont(const FontRef& ref, OSFont& out);
} // namespace TextRenderingPrivate
