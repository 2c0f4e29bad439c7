// The player run in this process on a copy of the built application folder
// whose first scene holds a canvas rich text whose font field refers to the
// built regular font asset, a script asset stored in "resources.assets".
// After the load the field must be that asset's script object, the one
// Resources.Load and the settings' default font give too, with the fields the
// builder stored (its face and its atlas, another object of that file).
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/Text.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
constexpr const char* kTextName = "FontedText";

// The native object behind a script object; null for none.
Object* NativeOf(const void* script)
{
    return script != nullptr ? reinterpret_cast<const VorlaEngineScripts::ObjectScript*>(script)->m_CachedPtr : nullptr;
}

std::string NameOf(const void* script)
{
    Object* native = NativeOf(script);
    return native == nullptr ? std::string("null") : native->GetName() != nullptr ? std::string(native->GetName()) : std::string();
}

// Run in a frame of the booted runtime: the settings' default font asset is
// the built one, loaded from the player's resources file.
int MakeScene(Scene& scene)
{
    Scrivo::SettingsScript* settings = Scrivo::SettingsInstance();
    Scrivo::FontAssetScript* font = settings != nullptr ? settings->m_defaultFontAsset : nullptr;
    Object* native = NativeOf(font);
    if (native == nullptr || !scene.ReferToLoaded(*native))
    {
        std::fprintf(stderr, "no built font asset from a file\n");
        return 1;
    }
    scene.AddCamera();
    GameObject* canvas = scene.AddCanvas();
    GameObject* go = scene.Add(kTextName, canvas, 0, 0, 900, 200);
    auto* renderer = New<UI::CanvasRenderer>();
    go->AddComponentInternal(renderer);
    scene.objects.push_back(renderer);
    MonoScript* script = CreateMonoScriptFromScriptingType(Scrivo::ScrivaneUGUIClass());
    scene.scripts.push_back(script);
    auto* behaviour = New<MonoBehaviour>();
    go->AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    scene.objects.push_back(behaviour);
    auto* text = reinterpret_cast<Scrivo::TextScript*>(behaviour->GetInstance());
    if (text == nullptr)
    {
        std::fprintf(stderr, "no rich text\n");
        return 1;
    }
    text->m_text = dravik_string_new("Flow");
    text->m_fontAsset = font;
    return 0;
}

Scrivo::TextScript* LoadedText()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), all);
    for (Object* object : all)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        GameObject* go = behaviour->GetGameObjectPtr();
        if (go != nullptr && go->GetName() != nullptr && std::string(go->GetName()) == kTextName)
            return reinterpret_cast<Scrivo::TextScript*>(behaviour->GetInstance());
    }
    return nullptr;
}

// At the frame, what the loaded text's font field, Resources.Load of the
// asset's path and the settings' default font are, one "WHAT VALUE" a line.
class FontFieldController : public VorlaAppController
{
public:
    FontFieldController(uint64_t at, std::string report) : m_At(at), m_Report(std::move(report)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (ClockFrame() != m_At)
            return;
        std::ofstream out(m_Report);
        Scrivo::TextScript* text = LoadedText();
        Scrivo::FontAssetScript* field = text != nullptr ? text->m_fontAsset : nullptr;
        out << "text " << (text != nullptr ? "loaded" : "missing") << "\n";
        out << "field " << NameOf(field) << "\n";
        auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(NativeOf(field));
        out << "field-is-its-script-object " << (behaviour != nullptr && behaviour->GetInstance() == reinterpret_cast<ScriptingObjectPtr>(field) ? "yes" : "no") << "\n";
        RegisterRichTextScriptClasses();
        DravikObject* type = dravik_class_get_type_object(Scrivo::RichTextClass("SCV_FontAsset"));
        auto* loaded = reinterpret_cast<Scrivo::FontAssetScript*>(
            VorlaEngineScripts::ResourcesLoad(dravik_string_new(Scrivo::kDefaultFontAssetResourcePath), type));
        out << "load " << NameOf(loaded) << " " << (loaded != nullptr && loaded == field ? "same" : "other") << "\n";
        out << "face " << (loaded != nullptr && loaded->m_fontInfo != nullptr && loaded->m_fontInfo->name != nullptr
                               ? dravik_string_to_utf8(loaded->m_fontInfo->name)
                               : std::string("null"))
            << "\n";
        out << "atlas " << (loaded != nullptr ? NameOf(loaded->atlas) : std::string("null")) << "\n";
        Scrivo::SettingsScript* settings = Scrivo::SettingsInstance();
        Scrivo::FontAssetScript* byDefault = settings != nullptr ? settings->m_defaultFontAsset : nullptr;
        out << "default " << NameOf(byDefault) << " " << (byDefault != nullptr && byDefault == field ? "same" : "other") << "\n";
    }

private:
    uint64_t m_At;
    std::string m_Report;
};

[[noreturn]] void RunHere(const std::string& bundle, uint64_t at, const std::string& report)
{
    setenv("HOME", MakeTestFolder("cross-file-font-home").c_str(), 1);
    UseHeadlessClock(true);
    std::exit(RunPlayerHere("cross-file-font", bundle, *new FontFieldController(at, report), static_cast<int64_t>(at)));
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PlayerCrossFileScriptAssetDeathTest, ASceneFieldReferringToAScriptAssetOfAnotherFileLoadsAsThatAssetsScriptObject)
{
    const std::string bundle = CopyOfBuiltBundle("cross-file-font");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string report = MakeTestFolder("cross-file-font-report") + "/report.txt";
    EXPECT_EXIT(RunHere(bundle, 4, report), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr(Scrivo::kTextWithoutFontWarning[1])));
    EXPECT_EQ(Read(report), "text loaded\n"
                            "field DejaVuSans SDF\n"
                            "field-is-its-script-object yes\n"
                            "load DejaVuSans SDF same\n"
                            "face DejaVu Sans\n"
                            "atlas DejaVuSans SDF Atlas\n"
                            "default DejaVuSans SDF same\n");
}
