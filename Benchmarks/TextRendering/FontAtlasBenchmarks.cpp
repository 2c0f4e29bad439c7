// Caching 200 glyphs of DejaVu Sans at 16 pixels into an emptied atlas,
// beside FreeType rendering the same glyphs and copying them onto shelves of
// a 256x256 Alpha8 buffer directly.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Both benchmarks read this file, so the engine and plain FreeType rasterize the same outlines.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSize = 16;
constexpr int kGlyphs = 200;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// the iterator then starts at end of stream.
std::vector<char> FontBytes()
{
    std::ifstream file(kFontFile, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 200 characters every face of DejaVu Sans has: printable ASCII and Latin-1, then Latin Extended-A.
std::vector<uint16_t> Characters()
{
    std::vector<uint16_t> characters;
    for (uint16_t c = 0x21; c < 0x7F; ++c)
        characters.push_back(c);
    // The size ends this loop, not the code: ASCII gave 94 characters, Latin-1 adds 94 (0xA1 to
    // 0xFF without 0xAD, the soft hyphen), and 0x100 to 0x10B make up the last 12.
    for (uint16_t c = 0xA1; characters.size() < size_t(kGlyphs); ++c)
        if (c != 0xAD)
            characters.push_back(c);
    return characters;
}

// Brings up the types, the graphics device and FreeType on the first call; later calls do nothing,
// so a benchmark can call it freely before making objects.
void Prepare()
{
    static const bool ready = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterAllClasses();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        TextRendering::RegisterClass_Font();
        // The classes must be registered by now, and the callbacks are resolved only after the
        // types are initialized.
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        ShaderPassContextInitialize();
        // Reading the hooks, changing one and setting them back keeps the others; it comes before
        // InitializeGfxDevice so that the device is made with the hook in place.
        GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        InitializeGfxDevice();
        // Set after the device is made, so these values stand over whatever its initialization
        // left.
        GetGraphicsCaps().npotTextureSupport = 2;
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRenderingPrivate::InitializeFreeType();
        return true;
    }();
    (void)ready;
}

// Makes a font and its texture. The font refers to the texture by instance ID, and the caller
// destroys both.
TextRendering::Font* NewDynamicFont()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetFontSize(kSize);
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
    const std::vector<char> bytes = FontBytes();
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    // Awakened last, once the texture, size, case mode and file bytes are in place.
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}

void BM_CacheFontForText_200Glyphs(benchmark::State& state)
{
    Prepare();
    TextRendering::Font* font = NewDynamicFont();
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    const std::vector<uint16_t> characters = Characters();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Emptied with the clock stopped, so every iteration caches all 200 glyphs anew and only
        // the caching is timed.
        impl.ResetCachedTexture();
        state.ResumeTiming();
        const bool cached = impl.CacheFontForText(characters.data(), int(characters.size()), kSize, 1.0f, 0, nullptr);
        // The last character, 0x10B, is looked up as well, so a true result alone does not pass.
        if (!cached || !impl.HasCharacterInTexture(characters.back(), kSize, 0, 1.0f, nullptr))
        {
            state.SkipWithError("the glyphs did not all reach the atlas");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    // Fetched while the font still exists, since the font is destroyed first.
    Texture* texture = font->GetTexture();
    DestroySingleObject(font);
    DestroySingleObject(texture);
}
BENCHMARK(BM_CacheFontForText_200Glyphs)->Unit(benchmark::kMicrosecond);

void BM_FreeType_Direct_200Glyphs(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    const std::vector<char> bytes = FontBytes();
    FT_Face face = nullptr;
    // FreeType reads from this memory without copying it, so bytes has to outlive the face.
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const std::vector<uint16_t> characters = Characters();
    std::vector<uint8_t> atlas(256 * 256);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memset(atlas.data(), 0, atlas.size());
        state.ResumeTiming();
        int x = 0, y = 0, shelf = 0;
        for (uint16_t c : characters)
        {
            FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int w = int(bitmap.width), h = int(bitmap.rows);
            // One column stays free after each glyph: at x = 245 a width of 10 fits exactly, while
            // 11 gives 257 and opens a new shelf below the tallest glyph so far.
            if (x + w + 1 > 256)
            {
                x = 0;
                y += shelf + 1;
                shelf = 0;
            }
            // Checked before copying, so no row is written past the buffer's end.
            if (y + h > 256)
                break;
            // Copied row by row because pitch, the bitmap's row step, can differ from its width.
            // The next FT_Load_Char reuses the glyph slot, so the copy cannot wait.
            for (int row = 0; row < h; ++row)
                std::memcpy(&atlas[size_t(y + row) * 256 + size_t(x)], bitmap.buffer + row * bitmap.pitch, size_t(w));
            x += w + 1;
            shelf = h > shelf ? h : shelf;
        }
        benchmark::DoNotOptimize(atlas.data());
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeType_Direct_200Glyphs)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
