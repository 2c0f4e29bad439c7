// The whole player on the built data folder, for the rich-text measuring
// pass: in a running frame a text component on the built regular font at
// size 36 gets "25.3 m/s" and "Tower 7.1 m/s", and its preferred width is the
// sum of the face's advances as fontTools reads them from the font file, with
// its 'kern' pairs when kerning is on, rounded up to the next hundredth.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace playerscene;

namespace
{
using namespace Scrivo;
using VorlaEngineScripts::Vector2Script;

// Receives the instance and the three managed arguments and passes them on unchanged, so the width
// under test comes from the library's own calculation and the test class adds nothing to it.
Vector2Script Measure(TextScript* text, float fontSize, Vector2Script margin, bool ignoreAutoSizing)
{
    return CalculatePreferredValuesBase(text, fontSize, margin, ignoreAutoSizing);
}

// The thunk is made from Measure, so the type strings must keep to its signature: after the
// instance come a single, a Vector2 and a boolean, and a Vector2 is returned.
const DravikMethodDefinition kMethods[] = {
    {"CalculatePreferredValues", "VorlaEngine.Vector2", "System.Single,VorlaEngine.Vector2,System.Boolean",
     kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&Measure>},
};
// The field list is empty and the instance size is TextScript's, which is what lets the
// component's wrapper be used as a TextScript further down.
const DravikClassDefinition kClasses[] = {
    {"RichTextLayoutTests", "MeasuredText", "RichTextTests.TestText", kDravikClassPublic, sizeof(TextScript), {}, kMethods},
};

// Carries the widths from the child process of the death test to the parent, which cannot see the
// child's variables.
std::string s_WidthFile;

class MeasuringController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // The player's own frame runs first. The count then lets the measuring run once, on the
        // second call; the first and third calls return early.
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 2)
            return;
        // Into the library's own image, whose scripts the player resolves.
        DravikImage* image = dravik_image_loaded(kRichTextAssembly);
        // MeasuredText names the test text class as its parent, so that class has to be in the
        // image first. If it cannot be made, the second registration is not tried.
        const bool added = RichTextTests::TestTextClass(image) != nullptr && dravik_image_add_classes(image, kClasses);
        DravikClass* klass = dravik_class_from_name(image, "RichTextLayoutTests", "MeasuredText");
        // The settings asset first, as a script's first text would load it.
        DravikObject* thrown = nullptr;
        // Called only for what it loads; the result is dropped.
        if (DravikMethod* settings = dravik_class_get_method_from_name(RichTextClass("SCV_Settings"), "get_instance", 0))
            dravik_runtime_invoke(settings, nullptr, nullptr, &thrown);
        DravikMethod* getter = dravik_class_get_method_from_name(RichTextClass("SCV_FontAsset"), "get_defaultFontAsset", 0);
        auto* font = reinterpret_cast<FontAssetScript*>(getter != nullptr ? dravik_runtime_invoke(getter, nullptr, nullptr, &thrown) : nullptr);

        // The object gets its rectangle and is activated before the script component is added, so
        // the component joins an active object that already has its transform.
        GameObject& go = *static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        go.Reset();
        go.SetName("measured");
        auto* rect = static_cast<UI::RectTransform*>(
            Object::Produce(TypeOf<UI::RectTransform>(), TypeOf<UI::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
        rect->Reset();
        go.AddComponentInternal(rect);
        go.Activate();
        core::string error;
        // A failed registration leaves the component null. The error text ends up in the line
        // printed below, where the test expects it to be empty.
        Vorla::Component* component = added && klass != nullptr ? AddScriptComponent(go, klass, &error) : nullptr;
        auto* text = component != nullptr ? reinterpret_cast<TextScript*>(Scripting::ScriptingWrapperFor(component)) : nullptr;
        // A local stream, so it is closed when this method returns. The process later leaves
        // through std::exit, which does not unwind locals.
        std::ofstream out(s_WidthFile);
        // The order must match the three widths the Python script prints. The first two share a
        // text, so they differ by kerning alone.
        struct
        {
            const char* content;
            bool kerning;
        } const cases[] = {{"25.3 m/s", false}, {"25.3 m/s", true}, {"Tower 7.1 m/s", true}};
        for (const auto& c : cases)
        {
            // Written as it stands when there is no text or font, which keeps one line for each
            // case and fails the comparison.
            float width = -1.0f;
            if (text != nullptr && font != nullptr)
            {
                // Automatic sizing, character spacing and margins are taken out, leaving the
                // advances at size 36 and the kerning.
                text->m_fontAsset = font;
                text->m_fontSize = 36.0f;
                text->m_enableAutoSizing = false;
                text->m_enableKerning = c.kerning;
                text->m_isOrthographic = true;
                text->m_characterSpacing = 0.0f;
                text->m_margin = {0.0f, 0.0f, 0.0f, 0.0f};
                TextSetText(text, dravik_string_new(c.content));
                // The second case sets the same string as the first, so the width is marked stale
                // by hand rather than relying on the text having changed.
                text->m_isPreferredWidthDirty = true;
                width = TextPreferredWidth(text);
            }
            out << width << "\n";
        }
        std::fprintf(stderr, "classes=%d font=%d text=%d %s\n", added ? 1 : 0, font != nullptr ? 1 : 0, text != nullptr ? 1 : 0, error.c_str());
    }
    int ticks = 0;
};

// The three widths: without kerning, then with the face's 'kern' pairs.
constexpr const char* kReference =
    "import math\n"
    "from fontTools.ttLib import TTFont\n"
    "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
    "cmap, hmtx, upem = f.getBestCmap(), f['hmtx'].metrics, f['head'].unitsPerEm\n"
    "pairs = f['kern'].kernTables[0].kernTable\n"
    "def width(text, kerning):\n"
    "    names = [cmap[ord(c)] for c in text]\n"
    "    units = sum(hmtx[n][0] for n in names)\n"
    "    if kerning:\n"
    "        units += sum(pairs.get(p, 0) for p in zip(names, names[1:]))\n"
    "    return math.floor(units * 36.0 / upem * 100 + 1) / 100\n"
    "print(width('25.3 m/s', False), width('25.3 m/s', True), width('Tower 7.1 m/s', True))\n";
} // namespace

TEST(PlayerRichTextMeasuringDeathTest, PreferredWidthInTheRunningPlayerIsTheFontsAdvancesWithItsKerning)
{
    // Set before the death test starts, so that the child writes to the path the parent reads.
    s_WidthFile = MakeTestFolder("richtext-measuring") + "/width.txt";
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new MeasuringController(), 3)), ::testing::ExitedWithCode(0), "classes=1 font=1 text=1 \n");
    float widths[3] = {-1.0f, -1.0f, -1.0f};
    std::ifstream in(s_WidthFile);
    in >> widths[0] >> widths[1] >> widths[2];
    int status = -1;
    // The script stands in double quotes on the shell's command line, so it must not contain any
    // itself. Its rounding adds one before the floor: 123.456 becomes floor(12346.6) / 100 =
    // 123.46, and an exact 123.45 also goes up to 123.46.
    const std::string reference = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kReference + "\" 2>&1", &status);
    ASSERT_EQ(status, 0) << reference;
    std::istringstream numbers(reference);
    // Both sides are read in case order. Should the script print too few numbers, expected is 0
    // and the comparison fails for any real width.
    for (float measured : widths)
    {
        float expected = 0.0f;
        numbers >> expected;
        // The built advances are fontTools' to 1/64 of a pixel at size 48.
        EXPECT_NEAR(measured, expected, 0.1f) << "fontTools: " << reference;
    }
    // Keeps the test from passing on two sides that agree on a width near zero.
    EXPECT_GT(widths[0], 100.0f);
}
