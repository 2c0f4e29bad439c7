// A stored font read as a file's object is: the first byte picks the streamed
// reader (plain field order) or the typed reader with a type tree taken from
// the input. Its references are cleared, it awakes (a dynamic font opens its
// stored font file with FreeType), answers lookups, caches a text and writes
// itself again.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Tests/Fuzz/FontFuzzSupport.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    PrepareFontFuzzing();
    if (size < 1)
        return 0;
    TextRendering::Font* font = NewFuzzFont();
    if (ReadFuzzObject(*font, data + 1, size - 1, (data[0] & 1) != 0))
    {
        ClearFuzzReferences clear;
        RemapPPtrTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&clear);
        font->VirtualRedirectTransfer(remap);
        font->AwakeFromLoad(kDidLoadFromDisk);
        TextRenderingPrivate::FontImpl& impl = font->GetImpl();
        UTF16String text("Ag <b>x</b>\t\xE2\x82\xAC", kMemTempAlloc);
        impl.GetNumCharactersThatFitWithinWidth(text, 100.0f, 0, 0);
        Rectf vert, uv;
        bool flipped;
        uint32_t flags = 0;
        impl.GetCharacterRenderInfo('A', 700, 3, 1.0f, vert, uv, flipped, &flags);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        StoreFuzzObject(*font, again);
    }
    DestroySingleObject(font);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    PrepareFontFuzzing();
    bool ok = true;
    for (int dynamic = 0; dynamic < 2; ++dynamic)
    {
        TextRendering::Font* font = NewFuzzFont();
        font->SetName("seed");
        font->SetFontSize(16);
        font->SetLineSpacing(18.0f);
        TextRenderingPrivate::FontImpl& impl = font->GetImpl();
        impl.m_FontNames.push_back(core::string("DejaVu Sans", kMemFont));
        impl.m_KerningValues.push_back(std::make_pair(std::make_pair(uint16_t('A'), uint16_t('V')), -1.0f));
        if (dynamic != 0)
        {
            impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
            std::string file;
            if (ReadFuzzFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", file))
                impl.m_FontData.assign(file.data(), file.data() + file.size());
        }
        else
        {
            TextRenderingPrivate::FontImpl::CharacterInfo glyph;
            glyph.index = 'A';
            glyph.uv = Rectf(0, 0.5f, 0.25f, -0.25f);
            glyph.vert = Rectf(0, 12, 10, -12);
            glyph.advance = 11;
            impl.m_CharacterRects.push_back(glyph);
        }
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*font, stored);
        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        streamed.push_back(0);
        streamed.insert(streamed.end(), stored.begin(), stored.end());
        TypeTree tree(kMemTempAlloc);
        SerializedFile::GenerateTypeTree(*font, tree, 0);
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        typed.push_back(1);
        tree.BlobWrite(typed, false);
        typed.insert(typed.end(), stored.begin(), stored.end());
        DestroySingleObject(font);
        const std::string base = dynamic != 0 ? "dynamic" : "static";
        ok = ok && SaveFuzzSeed(folder, base + "-streamed", streamed.data(), streamed.size()) &&
             SaveFuzzSeed(folder, base + "-typed", typed.data(), typed.size()) &&
             SaveFuzzSeed(folder, base + "-truncated", streamed.data(), streamed.size() / 3);
    }
    return ok;
}
