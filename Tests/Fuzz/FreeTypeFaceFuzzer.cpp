// A font file as a dynamic font's stored bytes: the face opens from memory,
// the metrics are set up, and a few characters are rendered in every
// rendering mode and synthetic style, at a size taken from the first byte.
#include "Runtime/TextRendering/FontImpl.h"
#include "Tests/Fuzz/FontFuzzSupport.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    PrepareFontFuzzing();
    if (size < 1)
        return 0;
    TextRendering::Font* font = NewFuzzFont();
    font->SetFontSize(1 + data[0] % 64);
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
    impl.m_FontNames.push_back(core::string("Fuzzed", kMemFont));
    impl.m_FontData.assign(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    impl.SetupDynamicFont();
    for (int mode = 0; mode < 4; ++mode)
    {
        impl.m_FontRenderingMode = mode;
        for (uint32_t character : {uint32_t('A'), uint32_t('g'), uint32_t(' '), uint32_t(0x20AC), uint32_t(0x1F600)})
        {
            unsigned width = 0, height = 0;
            int pitch = 0;
            Rectf vert;
            float advance = 0;
            const uint8_t* pixels = impl.GetCharacterBitmap(width, height, pitch, vert, advance, character, 0, 1.0f,
                                                            uint32_t(mode));
            // Every pixel read, so the sanitizer sees a buffer shorter than its size.
            uint32_t sum = 0;
            if (pixels != nullptr)
                for (unsigned row = 0; row < height; ++row)
                    for (unsigned column = 0; column < width; ++column)
                        sum += pixels[ptrdiff_t(row) * pitch + column];
            __asm__ volatile("" : : "r"(sum));
        }
    }
    DestroySingleObject(font);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    bool ok = true;
    for (const char* name : {"DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"})
    {
        std::string file;
        if (!ReadFuzzFile(std::string("/usr/share/fonts/truetype/dejavu/") + name, file))
            return false;
        const std::string seed = std::string(1, char(16)) + file;
        ok = ok && SaveFuzzSeed(folder, name, seed) &&
             SaveFuzzSeed(folder, std::string(name) + "-truncated", seed.substr(0, seed.size() / 4));
    }
    return ok && SaveFuzzSeed(folder, "junk", FuzzBytes("\x10not a font"));
}
