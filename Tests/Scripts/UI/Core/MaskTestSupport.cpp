/*
 * Gives mask tests a maskable graphic that logs its clipping calls, and materials whose shader
 * declares the stencil properties. AddMaskable registers the managed class on first use, attaches
 * the script and assigns the material. When the graphic is later culled or clipped, its overrides
 * add an entry to the shared event list and then carry on with the base behaviour, so real
 * clipping still takes place. SettleUI runs the rebuild pass that handles queued changes.
 */
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Support/TwoStageTestShader.h"

namespace UITests
{
namespace
{
using namespace UIScripts;
using VorlaEngineScripts::RectScript;

// The flag becomes a final digit: tag 3 culled with a valid rectangle gives "3:Cull1", with an
// invalid one "3:Cull0".
void Record(RecordingMaskable* self, const char* what, bool valid)
{
    Events().push_back(std::to_string(self->tag) + ":" + what + (valid ? "1" : "0"));
}

void RecordingCull(RecordingMaskable* self, RectScript clipRect, bool validRect)
{
    Record(self, "Cull", validRect);
    MaskableGraphicCullBody(&self->base, clipRect, validRect);
}

void RecordingSetClipRect(RecordingMaskable* self, RectScript clipRect, bool validRect)
{
    Record(self, "SetClipRect", validRect);
    static DravikMethod* const base = dravik_class_get_method_from_name(UIClass("MaskableGraphic"), "SetClipRect", 2);
    void* arguments[] = {&clipRect, &validRect};
    // Runs exactly the base class's method. A virtual invoke would arrive back at this override
    // and recurse without end. The arguments are value types and so are passed by address.
    dravik_runtime_invoke(base, self, arguments, nullptr);
}

// There is no new-slot flag, so these methods take over the base class's virtual slots and calls
// made through the base type reach them.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kOverride, DravikInstanceThunkFor<&RecordingCull>},
    {"SetClipRect", "System.Void", "VorlaEngine.Rect,System.Boolean", kOverride, DravikInstanceThunkFor<&RecordingSetClipRect>},
};
const DravikFieldDefinition kFields[] = {
    {"tag", "System.Int32", offsetof(RecordingMaskable, tag)},
};
const DravikClassDefinition kClasses[] = {
    {"UITests", "RecordingMaskable", "VorlaEngine.UI.MaskableGraphic", kDravikClassPublic, sizeof(RecordingMaskable), kFields, kMethods},
};

// Builds a shader in memory that declares the listed properties. With null it has all seven;
// naming one leaves that one out, for tests of materials that lack it.
Shader* NewStencilShader(const char* missing)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Stencil";
    for (const char* name : {UI::kStencilRef, UI::kStencilOp, UI::kStencilComp, UI::kStencilReadMask, UI::kStencilWriteMask, UI::kColorMask,
                             UI::kUseAlphaClip})
    {
        // Wrapping one side in std::string compares the text; two plain char pointers would
        // compare addresses.
        if (missing != nullptr && std::string(missing) == name)
            continue;
        Lumaq::SerializedProperty property;
        property.m_Name = name;
        property.m_Type = 2;
        parsed.m_PropInfo.m_Props.push_back(property);
    }
    BuildTwoStageTestShader(*shader);
    return shader;
}
} // namespace

DravikClass* RecordingMaskableClass()
{
    static const bool added = [] {
        // The UI classes have to exist first, because the definition names MaskableGraphic as its
        // base class.
        EnsureUIClasses();
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)added;
    return TestClass("RecordingMaskable");
}

Material* NewStencilMaterial(const char* name, const char* missing)
{
    Material* material = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName(name);
    // Each material gets a shader of its own, so a property left out here affects no other
    // material.
    material->SetShader(NewStencilShader(missing));
    return material;
}

VorlaEngineScripts::ObjectScript* Wrapped(Object* object)
{
    return reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Scripting::ScriptingWrapperFor(object));
}

Material* Native(VorlaEngineScripts::ObjectScript* material)
{
    return material != nullptr ? static_cast<Material*>(material->m_CachedPtr) : nullptr;
}

int StencilValue(Material* material, const char* property)
{
    return int(material->GetFloat(Lumaq::FastPropertyName(property)));
}

RecordingMaskable* AddMaskable(GameObject& gameObject, int32_t tag, Material* material)
{
    auto* graphic = reinterpret_cast<RecordingMaskable*>(AddScript(gameObject, RecordingMaskableClass()));
    // Set before the material, so that events recorded from then on carry the right tag.
    graphic->tag = tag;
    static DravikMethod* const setMaterial = dravik_class_get_method_from_name(UIClass("Graphic"), "set_material", 1);
    void* arguments[] = {Wrapped(material)};
    // The virtual invoke picks the setter of the graphic's actual class if that overrides
    // Graphic's. The material is a reference type, so its wrapper is passed directly, not by
    // address.
    dravik_runtime_invoke_virtual(setMaterial, reinterpret_cast<DravikObject*>(graphic), arguments, nullptr);
    return graphic;
}

UI::CanvasRenderer* RendererOf(GameObject& gameObject)
{
    return gameObject.QueryComponent<UI::CanvasRenderer>();
}

void SettleUI()
{
    CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance());
}
} // namespace UITests
