#pragma once
// Fonts over a recording device: dynamic fonts made from the DejaVu files,
// static fonts with a hand-made glyph table, and Python programs (struct,
// python3-freetype, fontTools) whose standard output tests compare with.

#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"

#include <string>
#include <vector>

namespace texttests
{
extern const char* const kDejaVuSans;
extern const char* const kDejaVuSansBold;

// The program's standard output; the test fails when it exits non-zero.
std::string RunPython(const std::string& program);
std::vector<uint8_t> ReadFileBytes(const char* path);
// Whitespace-separated numbers of a Python program's output.
std::vector<double> PythonNumbers(const std::string& program);

class FontTest : public texturetests::TextureDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    TextRendering::Font* NewFont(const char* name = "font");
    // A dynamic font over the file's bytes with the family name given (none
    // when null), its own Alpha8 atlas texture, awoken as loaded from disk.
    TextRendering::Font* NewDynamicFont(const char* path, int size = 16, const char* family = "DejaVu Sans");
    TextRenderingPrivate::FontImpl& Impl(TextRendering::Font& font) { return font.GetImpl(); }

    std::vector<Object*> m_Objects;
};
} // namespace texttests
