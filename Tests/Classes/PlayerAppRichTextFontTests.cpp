// The built product run headless in this process: every canvas rich text of
// its scene, shown or hidden, stores the built DejaVu Sans font asset of the
// resources file, and after the load that field is the asset's script
// object, the one Resources.Load and the rich-text settings' default give,
// with its face and atlas; a text that woke draws with that font's material.
// Met while the scene loads, before its script, the asset would come out
// null and stay without its script object, and loading would log that
// recursive serialization is not supported.
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/Text.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace playerscene;

namespace
{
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

// The path of names from the object's root.
std::string PathOf(GameObject& go)
{
    std::string path = go.GetName();
    for (Transform* t = go.QueryComponent<Transform>()->GetParent(); t != nullptr; t = t->GetParent())
        path = std::string(t->GetGameObject().GetName()) + "/" + path;
    return path;
}

// At the frame, the default font (Resources.Load of its path, and the
// settings'), then the count of the scene's rich texts, of those whose font
// field is that asset's script object and of those drawing with its
// material, and one line for each other text; "WHAT VALUE" a line.
class FontFieldsController : public VorlaAppController
{
public:
    FontFieldsController(uint64_t at, int least, std::string report) : m_At(at), m_Least(least), m_Report(std::move(report)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (ClockFrame() != m_At)
            return;
        std::ofstream out(m_Report);
        RegisterRichTextScriptClasses();
        DravikObject* type = dravik_class_get_type_object(Scrivo::RichTextClass("SCV_FontAsset"));
        auto* loaded = reinterpret_cast<Scrivo::FontAssetScript*>(
            VorlaEngineScripts::ResourcesLoad(dravik_string_new(Scrivo::kDefaultFontAssetResourcePath), type));
        out << "load " << NameOf(loaded) << "\n";
        auto* asset = dynamic_pptr_cast<MonoBehaviour>(NativeOf(loaded));
        out << "load-is-its-script-object "
            << (asset != nullptr && asset->GetInstance() == reinterpret_cast<ScriptingObjectPtr>(loaded) ? "yes" : "no") << "\n";
        out << "face "
            << (loaded != nullptr && loaded->m_fontInfo != nullptr && loaded->m_fontInfo->name != nullptr
                    ? dravik_string_to_utf8(loaded->m_fontInfo->name)
                    : std::string("null"))
            << "\n";
        out << "atlas " << (loaded != nullptr ? NameOf(loaded->atlas) : std::string("null")) << "\n";
        Scrivo::SettingsScript* settings = Scrivo::SettingsInstance();
        Scrivo::FontAssetScript* byDefault = settings != nullptr ? settings->m_defaultFontAsset : nullptr;
        out << "default " << (byDefault != nullptr && byDefault == loaded ? "same" : "other") << "\n";
        const void* material = loaded != nullptr ? loaded->asset.material : nullptr;

        int texts = 0, fonted = 0, drawn = 0;
        std::string others;
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), all);
        for (Object* object : all)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(object);
            auto* instance = reinterpret_cast<DravikObject*>(behaviour->GetInstance());
            GameObject* go = behaviour->GetGameObjectPtr();
            if (instance == nullptr || go == nullptr || dravik_class_get_full_name(dravik_object_get_class(instance)) != "Scrivo.ScrivaneUGUI")
                continue;
            auto* text = reinterpret_cast<Scrivo::TextScript*>(instance);
            ++texts;
            fonted += loaded != nullptr && text->m_fontAsset == loaded;
            // A text that has not woken (its screen hidden) has no material yet.
            drawn += material != nullptr && text->m_sharedMaterial == material;
            if (text->m_fontAsset != loaded || (text->m_sharedMaterial != nullptr && text->m_sharedMaterial != material))
                others += "other " + PathOf(*go) + " font " + NameOf(text->m_fontAsset) + " material " + NameOf(text->m_sharedMaterial) + "\n";
        }
        out << "texts " << (texts >= m_Least ? "all" : std::to_string(texts)) << "\n";
        out << "fonted " << (fonted == texts ? "all" : std::to_string(fonted)) << "\n";
        out << "drawn " << (drawn >= 4 ? "some" : std::to_string(drawn)) << "\n" << others;
    }

private:
    uint64_t m_At;
    int m_Least;
    std::string m_Report;
};

[[noreturn]] void RunProduct(uint64_t at, int least, const std::string& report)
{
    setenv("HOME", MakeTestFolder("app-richtext-font-home").c_str(), 1);
    UseHeadlessClock(true);
    std::exit(RunPlayerHere("app-richtext-font", shellprocesstest::ProductBundle(), *new FontFieldsController(at, least, report),
                            static_cast<int64_t>(at)));
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rich texts the app's scene sources make: their `richtext` statements.
int RichTextStatements()
{
    int status = -1;
    const std::string out = RunCommand("cat '" VORLA_SOURCE_DIR "/Data/App/'*.scene | grep -c '^richtext '", &status);
    return status == 0 ? std::atoi(out.c_str()) : -1;
}
} // namespace

TEST(PlayerAppRichTextFontDeathTest, EveryRichTextsStoredFontLoadsAsTheBuiltFontAssetsScriptObject)
{
    const int statements = RichTextStatements();
    ASSERT_GT(statements, 0);
    const std::string report = MakeTestFolder("app-richtext-font-report") + "/report.txt";
    EXPECT_EXIT(RunProduct(8, statements, report), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::Not(::testing::HasSubstr("Recursive Serialization")),
                                 ::testing::Not(::testing::HasSubstr(Scrivo::kTextWithoutFontWarning[1]))));
    EXPECT_EQ(Read(report), "load DejaVuSans SDF\n"
                            "load-is-its-script-object yes\n"
                            "face DejaVu Sans\n"
                            "atlas DejaVuSans SDF Atlas\n"
                            "default same\n"
                            "texts all\n"
                            "fonted all\n"
                            "drawn some\n");
}
