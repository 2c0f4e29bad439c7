// The whole player on the built data folder, for the layout records scripts
// read: a canvas text of a reading under the first scene's canvas, in the
// settings' default font, is found at frame 3 through the generic
// GetComponent<T> and read as a script reads it (`textInfo.characterInfo[i]`
// through the getter and the records' fields by name): its characters, the font asset and glyphs the records name, and
// pens that run as fontTools' advances in the font file give them.
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Support/ManagedFields.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

using namespace playerscene;
using managedfields::Of;
using managedfields::Slot;

namespace
{
std::string s_PenFile;

constexpr const char* kReading = "25.3 m/s";

class ScriptReaderController : public CountingController
{
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 1)
            AddText();
        if (frame == 3)
            Read();
    }

    void AddText()
    {
        GameObject* canvas = Named("Canvas");
        text = canvas != nullptr ? reinterpret_cast<Scrivo::ScrivaneUGUIScript*>(AddScriptUnder(*canvas, "Reading", Scrivo::ScrivaneUGUIClass()))
                                 : nullptr;
        if (text == nullptr)
            return;
        float size = 36.0f;
        bool off = false;
        Scrivo::TextSetProperty(&text->base, "set_fontSize", &size);
        Scrivo::TextSetProperty(&text->base, "set_enableKerning", &off);
        UIScripts::RectTransformSetSizeDeltaTo(Scrivo::TextRectTransform(&text->base), {800.0f, 120.0f});
        Scrivo::TextSetText(&text->base, dravik_string_new(kReading));
    }

    // As a script: the text through GameObject.GetComponent<ScrivaneUGUI>(),
    // textInfo through its getter, then the records by field name.
    void Read()
    {
        if (FoundByGenericGetComponent() != reinterpret_cast<DravikObject*>(text) || text == nullptr)
        {
            std::fprintf(stderr, "no text\n");
            return;
        }
        DravikMethod* getter = dravik_class_get_method_from_name(Scrivo::TextClass(), "get_textInfo", 0);
        DravikObject* self = reinterpret_cast<DravikObject*>(&text->base);
        DravikObject* exception = nullptr;
        const Slot info = Of(dravik_runtime_invoke(dravik_object_get_virtual_method(self, getter), self, nullptr, &exception));
        if (info.at == nullptr || exception != nullptr)
        {
            std::fprintf(stderr, "no text info\n");
            return;
        }
        const int32_t count = info["characterCount"].I();
        std::string characters;
        std::ofstream pens(s_PenFile);
        for (int32_t i = 0; i < count; ++i)
        {
            const Slot record = info["characterInfo"].At(uint32_t(i));
            characters += char(record["character"].As<char16_t>());
            pens << record["origin"].F() << " " << record["xAdvance"].F() << "\n";
        }
        const Slot first = info["characterInfo"].At(0);
        auto* font = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(first["fontAsset"].Ref());
        DravikString* fontName = font != nullptr ? VorlaEngineScripts::GetName(font) : nullptr;
        DravikObject* glyph = first["textElement"].Ref();
        std::fprintf(stderr, "characters=%s font=%s glyph=%s:%d own material=%d\n", characters.c_str(),
                     fontName != nullptr ? dravik_string_to_utf8(fontName).c_str() : "none",
                     glyph != nullptr ? dravik_class_get_name(dravik_object_get_class(glyph)) : "none", first["textElement.id"].I(),
                     first["material"].Ref() == reinterpret_cast<DravikObject*>(text->base.m_sharedMaterial) ? 1 : 0);
    }

    DravikObject* FoundByGenericGetComponent()
    {
        GameObject* reading = Named("Reading");
        DravikClass* gameObject = dravik_object_get_class(reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(reading)));
        for (DravikMethod* method : dravik_class_get_methods(gameObject))
        {
            if (!dravik_method_is_generic(method) || std::string(dravik_method_get_name(method)) != "GetComponent")
                continue;
            DravikClass* t = Scrivo::ScrivaneUGUIClass();
            DravikObject* exception = nullptr;
            DravikObject* found = dravik_runtime_invoke(dravik_method_inflate(method, std::span<DravikClass* const>(&t, 1)),
                                                        Scripting::ScriptingWrapperFor(reading), nullptr, &exception);
            return exception == nullptr ? found : nullptr;
        }
        return nullptr;
    }

    Scrivo::ScrivaneUGUIScript* text = nullptr;
};

// Each pen less the first against the sum of the advances before it; the
// last record's advance against the whole run.
constexpr const char* kReference = "import sys\n"
                                   "from fontTools.ttLib import TTFont\n"
                                   "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
                                   "cmap, hmtx, em = f.getBestCmap(), f['hmtx'].metrics, f['head'].unitsPerEm\n"
                                   "rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]\n"
                                   "pen, worst = 0.0, 0.0\n"
                                   "for (origin, advance), c in zip(rows, '25.3 m/s'):\n"
                                   "    worst = max(worst, abs(origin - rows[0][0] - pen))\n"
                                   "    pen += hmtx[cmap[ord(c)]][0] * 36.0 / em\n"
                                   "    worst = max(worst, abs(advance - rows[0][0] - pen))\n"
                                   "print('%d %.4f' % (len(rows), worst))\n";
} // namespace

TEST(PlayerTextInfoScriptDeathTest, AScriptFindsTheTextByGetComponentOfTAndReadsEachCharacterRecordAtFontToolsPens)
{
    s_PenFile = MakeTestFolder("textinfo-script") + "/pens.txt";
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new ScriptReaderController(), 4)), ::testing::ExitedWithCode(0),
                "characters=25.3 m/s font=DejaVuSans SDF glyph=SCV_Glyph:50 own material=1\n");
    int status = -1;
    const std::string reference =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kReference + "\" '" + s_PenFile + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << reference;
    int rows = 0;
    float worst = -1.0f;
    ASSERT_EQ(std::sscanf(reference.c_str(), "%d %f", &rows, &worst), 2) << reference;
    EXPECT_EQ(rows, 8);
    // The built advances are fontTools' to 1/64 of a pixel at size 48.
    EXPECT_LT(worst, 0.1f) << reference;
}
