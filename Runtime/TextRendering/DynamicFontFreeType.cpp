/*
 * Opens fonts with FreeType, finds a face that has a given character and renders its glyph to an
 * 8-bit bitmap. A FontRef (family and style bits) is looked up in the font's own faces, then in
 * those its fallback fonts have open, then through the platform's resolver, whose answers go into
 * a shared OS font cache. SetupDynamicFont registers an embedded font and measures the font;
 * GetCharacterBitmap searches the font's names, the fallback names and the built-in font.
 * InitializeFreeType must come first, since no face opens without the library. The library, caches
 * and conversion bitmap are global and unlocked.
 */
#include "Runtime/TextRendering/DynamicFontFreeType.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextRenderingPlatformHooks.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>
#include <set>

namespace
{
TextRenderingPlatformHooks s_PlatformHooks = {};
}

// Answers already held in the OS font cache or the fallback list are kept, so new hooks affect
// only lookups not made yet.
void SetTextRenderingPlatformHooks(const TextRenderingPlatformHooks& hooks)
{
    s_PlatformHooks = hooks;
}

const TextRenderingPlatformHooks& GetTextRenderingPlatformHooks()
{
    return s_PlatformHooks;
}

namespace TextRenderingPrivate
{
namespace
{
typedef std::map<FontRef, OSFont, std::less<FontRef>, stl_allocator<std::pair<const FontRef, OSFont>, kMemFontId>> OSFontMap;
typedef std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemFontId>> ParsedFonts;

FT_Library g_ftLib = nullptr;
FT_Memory g_ftMemory = nullptr;
bool g_LibraryStarted = false;
FT_Bitmap g_bitmap8bpp;
bool g_BitmapCreated = false;
// Maps a family and style to a file and a face index. An entry with an empty path records that
// nothing was found, so the platform is not asked again.
OSFontMap* gOSFontMap = nullptr;
// Paths of the font files already read into gOSFontMap, so that none is parsed twice.
ParsedFonts* gParsedFonts = nullptr;
dynamic_array<core::string>* gFontFallbacks = nullptr;

// The three callbacks share one memory label, and blocks are allocated and resized at 16-byte
// alignment, so a block from one can be handed to another.
void* FTAlloc(FT_Memory, long size)
{
    return VORLA_MALLOC_ALIGNED(kMemFont, size_t(size), 16);
}

void FTFree(FT_Memory, void* block)
{
    VORLA_FREE(kMemFont, block);
}

void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    return VORLA_REALLOC_ALIGNED(kMemFont, block, size_t(newSize), 16);
}

// Does the work of FT_Init_FreeType with the engine's allocator. The library keeps the pointer to
// the memory record, so the caller's template is copied to the heap; the copy is freed here if the
// library cannot be made.
int Vorla_FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memoryTemplate)
{
    FT_Memory memory = static_cast<FT_Memory>(malloc_internal(sizeof(FT_MemoryRec_), 16, kMemFont,
                                                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        VORLA_FREE(kMemFont, memory);
        return error;
    }
    g_ftMemory = memory;
    // A library from FT_New_Library has no modules yet, so without this call it has no font
    // drivers or renderers.
    FT_Add_Default_Modules(*library);
    return 0;
}

int Vorla_FT_Done_FreeType(FT_Library library)
{
    if (library != nullptr)
    {
        // The library releases its own blocks through this record, so the record is freed last.
        FT_Memory memory = g_ftMemory;
        FT_Done_Library(library);
        VORLA_FREE(kMemFont, memory);
        g_ftMemory = nullptr;
    }
    return 0;
}

void EnsureOSFontCache()
{
    if (gOSFontMap == nullptr)
        gOSFontMap = VORLA_NEW(OSFontMap, kMemFont)();
    if (gParsedFonts == nullptr)
        gParsedFonts = VORLA_NEW(ParsedFonts, kMemFont)();
}

// Bold is 1, italic 2 and both 3, the same bits that FontRef::style and the style arguments use.
uint32_t StyleBitsOf(FT_Long styleFlags)
{
    return ((styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? 1u : 0u) | ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? 2u : 0u);
}

struct FontMetadata
{
    core::string family;
    core::string style;
    FT_Long styleFlags = 0;
    FT_Long faceFlags = 0;
};

// Opens the face just long enough to copy its names and flags. faceCount is set once the face
// opens, even when it has no family name and the result is false, so the caller's loop still
// reaches the remaining faces.
bool GetFontMetadata(const core::string& path, int faceIndex, int& faceCount, FontMetadata& out)
{
    if (path.empty() || g_ftLib == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ftLib, path.c_str(), faceIndex, &face) != 0)
        return false;
    faceCount = int(face->num_faces);
    const bool named = face->family_name != nullptr;
    if (named)
    {
        out.family = face->family_name;
        out.style = face->style_name != nullptr ? face->style_name : "";
        out.styleFlags = face->style_flags;
        out.faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return named;
}

// An entry once added stays, negative entries included.
void AddFontToOSFontCache(const FontRef& ref, const OSFont& font)
{
    gOSFontMap->insert(std::make_pair(ref, font));
}

void ReadFontFileAndAddToCache(const core::string& path)
{
    // Starts at 1 so that face 0 is tried; opening it sets the real count. A collection of three
    // faces thus goes on to 1 and 2, while a file that does not open ends after one pass.
    // Bitmap-only faces are left out.
    int faceCount = 1;
    for (int i = 0; i < faceCount; ++i)
    {
        FontMetadata metadata;
        if (GetFontMetadata(path, i, faceCount, metadata) && (metadata.faceFlags & FT_FACE_FLAG_SCALABLE) != 0)
            AddFontToOSFontCache(FontRef{metadata.family, StyleBitsOf(metadata.styleFlags)}, OSFont{path, i});
    }
}

OSFont HandleFontNotFound(const FontRef& ref)
{
    OSFont empty;
    (*gOSFontMap)[ref] = empty;
    return empty;
}

// Used when the platform answered with another family than the one asked for. The substitute's
// file has been parsed by now, so its entry is copied under the requested name and later lookups
// hit directly. If the substitute is not there either, both names are recorded as not found.
OSFont HandleSubstituteFontThatShouldHaveBeenRead(const FontRef& ref, const SystemFontDescription& description)
{
    const FontRef substitute{description.family, (description.bold ? 1u : 0u) | (description.italic ? 2u : 0u)};
    OSFontMap::iterator found = gOSFontMap->find(substitute);
    if (found != gOSFontMap->end())
    {
        const OSFont copy = found->second;
        (*gOSFontMap)[ref] = copy;
        return copy;
    }
    (*gOSFontMap)[ref] = OSFont();
    (*gOSFontMap)[substitute] = OSFont();
    return OSFont();
}

TextRendering::Font* BuiltinFont()
{
    return static_cast<TextRendering::Font*>(
        GetBuiltinResourceManager().GetResource(TypeOf<TextRendering::Font>(), "Arial.ttf"));
}
} // namespace

// Compares the shared length byte by byte, then puts the shorter family first, then the lower
// style: "Arial" comes before "Arial Black", and regular before bold within one family. Case
// matters.
bool FontRef::operator<(const FontRef& other) const
{
    const size_t n = std::min(family.size(), other.family.size());
    const int order = std::memcmp(family.c_str(), other.family.c_str(), n);
    if (order != 0)
        return order < 0;
    if (family.size() != other.family.size())
        return family.size() < other.family.size();
    return style < other.style;
}

void InitializeFreeType()
{
    if (gFontFallbacks == nullptr)
        gFontFallbacks = VORLA_NEW(dynamic_array<core::string>, kMemFont)(kMemFont);
    FT_MemoryRec_ memoryTemplate;
    memoryTemplate.user = nullptr;
    memoryTemplate.alloc = &FTAlloc;
    memoryTemplate.free = &FTFree;
    memoryTemplate.realloc = &FTRealloc;
    if (Vorla_FT_Init_FreeType(&g_ftLib, memoryTemplate) != 0)
    {
        // A null library is what the face-opening functions test for, so after a failure they open
        // nothing.
        g_ftLib = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    g_LibraryStarted = true;
    SafeBinaryRead::RegisterAllowNameConversion("CharacterInfo", "width", "advance");
}

void CleanupFreeType()
{
    // The bitmap's buffer belongs to the library's memory, so it has to be released while the
    // library still exists.
    if (g_BitmapCreated)
    {
        FT_Bitmap_Done(g_ftLib, &g_bitmap8bpp);
        g_BitmapCreated = false;
    }
    if (g_LibraryStarted)
    {
        Vorla_FT_Done_FreeType(g_ftLib);
        g_ftLib = nullptr;
        g_LibraryStarted = false;
    }
    if (gOSFontMap != nullptr)
        VORLA_DELETE(gOSFontMap, kMemFont);
    if (gParsedFonts != nullptr)
        VORLA_DELETE(gParsedFonts, kMemFont);
    if (gFontFallbacks != nullptr)
        VORLA_DELETE(gFontFallbacks, kMemFont);
}

FT_Library GetFreeTypeLibrary()
{
    return g_ftLib;
}

// Builds the list on the first call and returns the same one afterwards, so the hook has to be
// installed by then. The order is the search order: built-in names, the platform's null-terminated
// list, then "LastResort".
const dynamic_array<core::string>& GetFallbacks()
{
    if (gFontFallbacks == nullptr)
        gFontFallbacks = VORLA_NEW(dynamic_array<core::string>, kMemFont)(kMemFont);
    if (gFontFallbacks->empty())
    {
        static const char* const kBuiltinFallbacks[] = {"Arial", "Arial Unicode MS", "Helvetica Neue",
                                                        "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                                        "Malgun Gothic", "MS Gothic", "Nirmala UI"};
        for (const char* name : kBuiltinFallbacks)
            gFontFallbacks->push_back(core::string(name, kMemFont));
        if (s_PlatformHooks.getFontFallbacks != nullptr)
        {
            if (const char** names = s_PlatformHooks.getFontFallbacks())
            {
                for (; *names != nullptr; ++names)
                    gFontFallbacks->push_back(core::string(*names, kMemFont));
            }
        }
        gFontFallbacks->push_back(core::string("LastResort", kMemFont));
    }
    return *gFontFallbacks;
}

// The flags also carry the render mode in bits 16 to 19, which GetCharacterBitmap extracts: mode 2
// gives FT_RENDER_MODE_MONO, the others normal anti-aliasing.
int32_t GetLoadTarget(int, int renderingMode)
{
    switch (renderingMode)
    {
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        case 3: return FT_LOAD_NO_HINTING;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

bool GetCachedOSFont(const FontRef& ref, OSFont& out)
{
    if (gOSFontMap == nullptr)
        return false;
    OSFontMap::const_iterator found = gOSFontMap->find(ref);
    if (found == gOSFontMap->end())
        return false;
    out = found->second;
    return true;
}

DynamicFontData::DynamicFontData() = default;

// Each face in the map is owned by it and closed once. Ending the library discards its faces too,
// so this has to run before CleanupFreeType. Null entries stand for files that failed to open.
DynamicFontData::~DynamicFontData()
{
    for (auto& entry : m_Faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
}

// The returned face stays owned by the map it was found in, this font's or a fallback's, so the
// caller must not close it. Fallback fonts are searched only for faces they already have; they are
// not made to open new ones.
FT_Face DynamicFontData::GetFaceForFontRef(const FontRef& ref, const FallbackFonts& fallbacks)
{
    FaceMap::iterator own = m_Faces.find(ref);
    if (own != m_Faces.end())
        return own->second;
    for (const PPtr<TextRendering::Font>& fallback : fallbacks)
    {
        TextRendering::Font* font = dynamic_pptr_cast<TextRendering::Font>(InstanceIDToObject(fallback.GetInstanceID()));
        if (font == nullptr)
            continue;
        FaceMap& faces = font->GetImpl().GetDynamicData().GetFaces();
        FaceMap::iterator found = faces.find(ref);
        if (found != faces.end())
            return found->second;
    }
    return GetFaceForFontRefFromOSFonts(ref);
}

FT_Face DynamicFontData::GetFaceForFontRefFromOSFonts(const FontRef& ref)
{
    EnsureOSFontCache();
    OSFont entry;
    OSFontMap::iterator cached = gOSFontMap->find(ref);
    if (cached != gOSFontMap->end())
        entry = cached->second;
    else
    {
        SystemFontDescription description;
        if (s_PlatformHooks.resolveFontByFamilyName != nullptr)
            description = s_PlatformHooks.resolveFontByFamilyName(ref.family, (ref.style & 1) != 0, (ref.style & 2) != 0);
        if (description.path.empty())
            entry = HandleFontNotFound(ref);
        else
        {
            // The platform may answer with a different family. A file already parsed is not read
            // again: if the requested family was in it, the cache lookup above would have found
            // it, so the request is recorded as not found.
            const bool sameFamily = description.family == ref.family;
            if (gParsedFonts->find(description.path) == gParsedFonts->end())
            {
                ReadFontFileAndAddToCache(description.path);
                gParsedFonts->insert(description.path);
                if (sameFamily)
                {
                    OSFontMap::iterator now = gOSFontMap->find(ref);
                    entry = now != gOSFontMap->end() ? now->second : HandleFontNotFound(ref);
                }
                else
                    entry = HandleSubstituteFontThatShouldHaveBeenRead(ref, description);
            }
            else if (sameFamily)
                entry = HandleFontNotFound(ref);
            else
                entry = HandleSubstituteFontThatShouldHaveBeenRead(ref, description);
        }
    }
    if (entry.path.empty())
        return nullptr;
    // The slot is made before opening, so a failed open leaves a null entry and GetFaceForFontRef
    // does not try the file again.
    FT_Face& face = m_Faces[ref];
    face = nullptr;
    if (g_ftLib != nullptr && FT_New_Face(g_ftLib, entry.path.c_str(), entry.faceIndex, &face) != 0)
        face = nullptr;
    return face;
}

// Glyph index 0 means the face lacks the character. A styled request then falls back to style 0,
// from bold italic straight to regular, and the recursion ends there because style 0 does not
// recurse.
FT_Face DynamicFontData::GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const FallbackFonts& fallbacks,
                                                              uint32_t character)
{
    FT_Face face = GetFaceForFontRef(ref, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (ref.style != 0)
        return GetFaceForCharacterIfAvailableInFont(FontRef{ref.family, 0}, fallbacks, character);
    return nullptr;
}

FT_Face DynamicFontData::GetFaceForCharacter(const dynamic_array<core::string>& names, const FallbackFonts& fallbacks,
                                             uint32_t style, uint32_t character)
{
    for (const core::string& name : names)
    {
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{name, style}, fallbacks, character))
            return face;
        // The name is tried as given first, then with the style words moved into the bits: "Arial
        // Bold Italic" with style 0 becomes "Arial" with style 3.
        core::string stripped = name;
        uint32_t strippedStyle = style;
        size_t at = stripped.find(" Bold");
        if (at != core::string::npos)
        {
            stripped.erase(at, 5);
            strippedStyle |= 1;
        }
        at = stripped.find(" Italic");
        if (at != core::string::npos)
        {
            stripped.erase(at, 7);
            strippedStyle |= 2;
        }
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{stripped, strippedStyle}, fallbacks, character))
            return face;
    }
    for (const core::string& name : GetFallbacks())
    {
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef{name, style}, fallbacks, character))
            return face;
    }
    return nullptr;
}

// The first name that yields a face decides, always in style 0; later names are not looked at.
// With no face at all the outputs stay as they were.
bool DynamicFontData::GetFontMetricsForFace(const dynamic_array<core::string>& names, int size,
                                            const FallbackFonts& fallbacks, float& ascent, float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FT_Face face = GetFaceForFontRef(FontRef{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(size), 0);
        const float ppem = face->size != nullptr ? float(face->size->metrics.y_ppem) : 0.0f;
        const float units = float(face->units_per_EM);
        // Design units are scaled to pixels: an ascender of 1900 at 2048 units per em and 16
        // pixels per em gives about 14.84.
        ascent = units != 0.0f ? float(face->ascender) * ppem / units : 0.0f;
        lineSpacing = units != 0.0f ? float(face->height) * ppem / units : 0.0f;
        return true;
    }
    return false;
}

void FontImpl::SetupDynamicFont()
{
    if (!m_FontData.empty() && !m_DynamicData->HasAnyFace() && g_ftLib != nullptr)
    {
        FT_Face face = nullptr;
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        // FreeType reads from this buffer for as long as the face is open and makes no copy, so
        // m_FontData must not be changed or freed before the face is closed.
        if (FT_New_Memory_Face(g_ftLib, bytes, FT_Long(m_FontData.size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.", kMemFont);
            // Put first so that the embedded face is found before any system font. The same text
            // is the face's map key, so a face without a family name can be found too.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const uint32_t style = StyleBitsOf(face->style_flags);
            DynamicFontData::FaceMap& faces = m_DynamicData->GetFaces();
            faces[FontRef{family, style}] = face;
            // An embedded bold or italic font is also registered as style 0, so plain requests
            // find it. A second face is opened because each map entry closes its own; sharing one
            // would close it twice.
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(g_ftLib, bytes, FT_Long(m_FontData.size()), 0, &regular) == 0)
                {
                    FT_Face& slot = faces[FontRef{family, 0}];
                    if (slot != nullptr && slot != face)
                        FT_Done_Face(slot);
                    slot = regular;
                }
            }
        }
    }
    // An ascent of 0 means not measured yet. Line spacing starts from the font's present value,
    // which is written back unchanged if neither the names, the fallbacks nor the built-in font
    // give one.
    if (m_Ascent == 0.0f)
    {
        float lineSpacing = m_Font->GetLineSpacing();
        bool found = m_DynamicData->GetFontMetricsForFace(m_FontNames, m_Font->GetFontSize(), m_FallbackFonts,
                                                          m_Ascent, lineSpacing);
        if (!found)
            found = m_DynamicData->GetFontMetricsForFace(GetFallbacks(), m_Font->GetFontSize(), m_FallbackFonts,
                                                         m_Ascent, lineSpacing);
        if (!found)
        {
            TextRendering::Font* builtin = BuiltinFont();
            if (builtin != nullptr && builtin != m_Font)
            {
                m_Ascent = builtin->GetImpl().m_Ascent;
                lineSpacing = builtin->GetLineSpacing();
            }
        }
        m_Font->SetLineSpacing(lineSpacing);
    }
}

// The returned pixels belong to the face's glyph slot or to the shared conversion bitmap, so they
// must be used before the next glyph is loaded or converted. Null can mean no glyph or an empty
// one.
const uint8_t* FontImpl::GetCharacterBitmap(unsigned& width, unsigned& height, int& pitch, Rectf& vert, float& advance,
                                            uint32_t character, int size, float scale, uint32_t style)
{
    if (size == 0)
        size = m_Font->GetFontSize();
    FT_Face face = m_DynamicData->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        TextRendering::Font* builtin = BuiltinFont();
        if (builtin != nullptr && builtin != m_Font)
        {
            FontImpl& impl = builtin->GetImpl();
            face = impl.m_DynamicData->GetFaceForCharacter(impl.m_FontNames, impl.m_FallbackFonts, style, character);
        }
    }
    if (face == nullptr)
        return nullptr;

    // 16.16 fixed point, so 0x10000 is 1. When the face lacks the requested style it is imitated:
    // 0x14000 widens by 1.25 for bold, 0x4000 slants by 0.25 for italic. Faces are shared between
    // calls, so the matrix is set each time, or an earlier one would stay in force.
    FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
    if ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0)
        matrix.xx = 0x14000;
    if ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
        matrix.xy = 0x4000;
    FT_Set_Transform(face, &matrix, nullptr);
    // The size is in 1/64 points, and at 72 dpi a point is one pixel: size 16 at scale 2 passes
    // 2048 and renders at 32 pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(float(size) * scale * 64.0f), 72, 72);

    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0)
        return nullptr;
    const int32_t flags = GetLoadTarget(0, m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return nullptr;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_BitmapCreated)
        {
            FT_Bitmap_New(&g_bitmap8bpp);
            g_BitmapCreated = true;
        }
        // Monochrome glyphs arrive as packed bits; this unpacks them to one byte per pixel, with
        // rows padded to a multiple of 4 bytes.
        FT_Bitmap_Convert(g_ftLib, bitmap, &g_bitmap8bpp, 4);
        // Converted pixels hold grey levels, not coverage up to 255. With two levels the factor is
        // 255, so 0 and 1 become 0 and 255.
        if (g_bitmap8bpp.num_grays != 256 && g_bitmap8bpp.num_grays > 1)
        {
            const float factor = (1.0f / float(g_bitmap8bpp.num_grays - 1)) * 255.0f;
            const size_t bytes = size_t(g_bitmap8bpp.rows) * size_t(std::abs(g_bitmap8bpp.pitch));
            for (size_t i = 0; i < bytes; ++i)
                g_bitmap8bpp.buffer[i] = uint8_t(int(factor * float(g_bitmap8bpp.buffer[i])));
        }
        bitmap = &g_bitmap8bpp;
    }
    width = bitmap->width;
    height = bitmap->rows;
    pitch = bitmap->pitch;
    // Divided by scale to get back to unscaled units. The height is negative because the rectangle
    // starts at the glyph's top and runs down: top 24 and 24 rows at scale 2 give y 12 and height
    // -12.
    vert = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(width) / scale,
                 -(float(height) / scale));
    // The advance is in 1/64 pixels and is rounded to a whole unit: 1180 at scale 2 is about 9.22,
    // which gives 9.
    advance = std::floor((1.0f / scale) * (float(slot->advance.x) * (1.0f / 64.0f)) + 0.5f);
    // A glyph without pixels, such as a space, returns null here, but its size and advance are
    // already set. The earlier null returns leave the outputs untouched.
    if (size_t(height) * width == 0)
        return nullptr;
    return bitmap->buffer;
}
} // namespace TextRenderingPrivate
