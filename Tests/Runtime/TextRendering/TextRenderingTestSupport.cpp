/*
 * Runs Python snippets, reads files and builds the fonts that the text tests work on. Objects made
 * by the fixture go into m_Objects, which owns them until TearDown destroys them from back to
 * front. An object that others refer to must therefore stand earlier in the list than its users.
 */
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace texttests
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The program travels in an environment variable that the shell expands inside double quotes, so
// quotes and line breaks in it reach Python unchanged. A non-zero exit status fails the calling
// test, but the output read so far is still returned.
std::string RunPython(const std::string& program)
{
    setenv("VORLA_TEXT_PROGRAM", program.c_str(), 1);
    std::string out;
    FILE* pipe = popen(VORLA_PYTHON " -c \"$VORLA_TEXT_PROGRAM\"", "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << program;
    return out;
}

// A file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadFileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reading stops at the first token that is not a number, so "1 2 x 3" gives 1 and 2.
std::vector<double> PythonNumbers(const std::string& program)
{
    std::istringstream in(RunPython(program));
    std::vector<double> numbers;
    double value;
    while (in >> value)
        numbers.push_back(value);
    return numbers;
}

void FontTest::SetUp()
{
    // A static initialiser runs once per process, so the classes are registered by the first test
    // only.
    static const bool s_Registered = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        TextRendering::RegisterClass_Font();
        TextRenderingPrivate::RegisterClass_TextMesh();
        RegisterClass_Mesh();
        return true;
    }();
    (void)s_Registered;
    TextureDeviceTest::SetUp();
    // Every test starts from an empty system-font cache.
    TextRenderingPrivate::CleanupFreeType();
    TextRenderingPrivate::InitializeFreeType();
}

void FontTest::TearDown()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    m_Objects.clear();
    TextureDeviceTest::TearDown();
}

TextRendering::Font* FontTest::NewFont(const char* name)
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName(name);
    m_Objects.push_back(font);
    return font;
}

TextRendering::Font* FontTest::NewDynamicFont(const char* path, int size, const char* family)
{
    TextRendering::Font* font = NewFont("dynamic");
    Texture2D* texture = texturetests::NewTexture2D("atlas");
    // Goes to the front so that teardown, running backwards, destroys the atlas after the font
    // that uses it.
    m_Objects.insert(m_Objects.begin(), texture);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetFontSize(size);
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    impl.m_FontData.assign(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<const char*>(bytes.data()) + bytes.size());
    if (family != nullptr)
        impl.m_FontNames.push_back(core::string(family, kMemFont));
    // Comes last, once the texture, size, font bytes and family name are all in place for it to
    // work from.
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}
} // namespace texttests
