/*
 * Builds rich-text components that are ready to lay out, each with a font, a face material and an
 * atlas. Adding the script wakes the component before it has a font, so the builders fill in its
 * fields, call Awake and OnEnable again, set the text and run one layout pass. Canvas texts are
 * normally of a registered subclass whose overrides count a call and pass it on to the real
 * method. The counts are kept in one map by the text's address, and tear-down clears it after the
 * objects and materials are destroyed.
 */
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <map>

using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace LayoutTests
{
namespace
{
// A later text can be given the address of a destroyed one, so the entries must not outlive a
// test.
std::map<const void*, Counts> s_Counts;

// Looks the method up on the base class and must run that very body: a virtual call would land
// here again without end. A null result is passed on as size 0.
int32_t CountedSizing(TextScript* text)
{
    ++s_Counts[text].sizing;
    DravikMethod* base = dravik_class_get_method_from_name(ScrivaneUGUIClass(), "SetArraySizes", 0);
    DravikObject* boxed = dravik_runtime_invoke(base, text, nullptr, nullptr);
    return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : 0;
}

void CountedLayout(TextScript* text)
{
    ++s_Counts[text].layouts;
    DravikMethod* base = dravik_class_get_method_from_name(ScrivaneUGUIClass(), "GenerateTextMesh", 0);
    // The canvas class may not declare this method itself; the lookup then falls back to the
    // common text class.
    if (base == nullptr)
        base = dravik_class_get_method_from_name(TextClass(), "GenerateTextMesh", 0);
    dravik_runtime_invoke(base, text, nullptr, nullptr);
}

// There is no new-slot flag, so the methods take over the base class's virtual slots and the
// component's own calls reach the counters.
constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"SetArraySizes", "System.Int32", "", kOverride, DravikInstanceThunkFor<&CountedSizing>},
    {"GenerateTextMesh", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountedLayout>},
};
// The instance size is that of the base script, since the subclass adds no fields. Its objects can
// therefore be used as ScrivaneUGUIScript.
const DravikClassDefinition kClasses[] = {
    {"RichTextComponentTests", "CountingText", "Scrivo.ScrivaneUGUI", kDravikClassPublic, sizeof(ScrivaneUGUIScript), {}, kMethods},
};

DravikClass* CountingClass()
{
    // Into the layout tests' image, whose scripts the tests' manager knows.
    static DravikImage* const image = [] {
        DravikImage* loaded = dravik_image_loaded("RichTextLayoutTests.dll");
        return loaded != nullptr && dravik_image_add_classes(loaded, kClasses) ? loaded : nullptr;
    }();
    return image != nullptr ? dravik_class_from_name(image, "RichTextComponentTests", "CountingText") : nullptr;
}

} // namespace

// A text without counted calls gets a fresh entry of zeros. The reference stays valid while other
// texts are added, but not past tear-down.
Counts& CallCounts(TextScript* text)
{
    return s_Counts[text];
}

// Objects go before the materials and textures they draw with. Those are looked up by ID, so one
// that is already destroyed is skipped.
void ComponentTest::TearDown()
{
    for (GameObject* go : worldObjects)
        UITests::DestroyNow(*go);
    worldObjects.clear();
    LayoutTest::TearDown();
    for (int32_t id : ownedMaterials)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    s_Counts.clear();
}

Material* ComponentTest::NewPlainMaterial(const char* name)
{
    auto* material = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(name);
    ownedMaterials.push_back(material->GetInstanceID());
    return material;
}

void ComponentTest::GiveSpriteSheet(ScrivaneUGUIScript* text, SCV_SpriteAsset* sheet)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), "Scrivo", "SCV_SpriteAsset");
    auto* script = reinterpret_cast<SpriteAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(klass)));
    ASSERT_NE(script, nullptr);
    // The strong handle is never released, so the collector cannot take the script even after the
    // text that used it is gone.
    dravik_gchandle_new(reinterpret_cast<DravikObject*>(script), false);
    script->native = sheet;
    text->base.m_spriteAsset = script;
}

ObjectScript* ComponentTest::NewAtlas()
{
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 4, 4);
    // The list holds textures as well as materials; tear-down only needs their IDs.
    ownedMaterials.push_back(reinterpret_cast<ObjectScript*>(texture)->m_CachedPtr->GetInstanceID());
    return reinterpret_cast<ObjectScript*>(texture);
}

ScrivaneUGUIScript* ComponentTest::NewComponent(const char16_t* content, SCV_FontAsset* font, GameObject* parent)
{
    // The layout fixture's text gives the font's script asset.
    TextScript* probe = NewText(u"", font);
    // Without a probe the component is still built, only with no font; NewWorldComponent returns
    // null in that case.
    FontAssetScript* fontScript = probe != nullptr ? probe->m_fontAsset : nullptr;

    GameObject& object = UITests::NewUIObject("component", parent != nullptr ? parent : canvasObject);
    ScrivaneUGUIScript* text = nullptr;
    {
        LogCapture fontless;   // its own Awake finds no font yet
        text = reinterpret_cast<ScrivaneUGUIScript*>(UITests::AddScript(object, countCalls ? CountingClass() : ScrivaneUGUIClass()));
    }
    EXPECT_NE(text, nullptr);
    if (text == nullptr)
        return nullptr;
    text->base.m_fontAsset = fontScript;
    Material* face = NewPlainMaterial("Face");
    ObjectScript* atlas = NewAtlas();
    face->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(atlas->m_CachedPtr));
    text->base.m_sharedMaterial = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(face));
    if (fontScript != nullptr)
    {
        // The font gets the same atlas and material as the component, so the font load during
        // Awake finds a material that fits and keeps it.
        fontScript->atlas = atlas;
        fontScript->asset.material = text->base.m_sharedMaterial;
    }
    UITests::Call(ScrivaneUGUIClass(), "Awake", text);
    UITests::Call(ScrivaneUGUIClass(), "OnEnable", text);
    TextScript* t = &text->base;
    // Set after waking, so that nothing Awake or OnEnable does can replace these values.
    t->m_fontSize = 10.0f;
    t->m_enableWordWrapping = false;
    t->m_margin = Vector4Script{0.0f, 0.0f, 0.0f, 0.0f};
    const std::u16string_view view(content);
    TextSetText(t, dravik_string_new_utf16(view.data(), view.size()));
    // This first layout is counted too, so a test that wants only later calls must compare with
    // the counts on return.
    Settle();
    return text;
}

ScrivaneScript* ComponentTest::NewWorldComponent(const char16_t* content, SCV_FontAsset* font, DravikClass* klass)
{
    TextScript* probe = NewText(u"", font);
    FontAssetScript* fontScript = probe != nullptr ? probe->m_fontAsset : nullptr;
    GameObject& object = UITests::NewUIObject("world text");
    // The object is not under the canvas, so it is recorded here for tear-down to destroy.
    worldObjects.push_back(&object);
    ScrivaneScript* text = nullptr;
    {
        LogCapture fontless;   // its own Awake finds no font yet
        text = reinterpret_cast<ScrivaneScript*>(UITests::AddScript(object, klass != nullptr ? klass : ScrivaneClass()));
    }
    EXPECT_NE(text, nullptr);
    if (text == nullptr || fontScript == nullptr)
        return nullptr;
    text->base.m_fontAsset = fontScript;
    Material* face = NewPlainMaterial("World face");
    ObjectScript* atlas = NewAtlas();
    face->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(atlas->m_CachedPtr));
    fontScript->atlas = atlas;
    // Only the font is given the material, unlike in NewComponent, so the text has to take it from
    // there when it wakes.
    fontScript->asset.material = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(face));
    UITests::Call(ScrivaneClass(), "Awake", text);
    UITests::Call(ScrivaneClass(), "OnEnable", text);
    TextScript* t = &text->base;
    t->m_fontSize = 10.0f;
    t->m_enableWordWrapping = false;
    t->m_isOrthographic = true;
    t->m_margin = Vector4Script{0.0f, 0.0f, 0.0f, 0.0f};
    const std::u16string_view view(content);
    TextSetText(t, dravik_string_new_utf16(view.data(), view.size()));
    // World texts are laid out when a camera is about to cull and not by the canvas scheduler, so
    // Settle would not do here.
    PreCull();
    return text;
}

void ComponentTest::PreCull()
{
    CameraFireOnPreCull(nullptr);
}

void ComponentTest::Settle()
{
    UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance());
}
} // namespace LayoutTests
