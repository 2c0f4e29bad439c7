// The whole player masking UI graphics: at the first frame the first scene's
// overlay canvas gets an orange graphic with a Mask over a larger blue child,
// and a RectMask2D over a larger green graphic. The capture of frame 3 is
// compared with a PIL drawing in which the blue shows only inside the mask's
// rectangle (the stencil) and the green only inside the rect mask's (the clip
// rectangle); the mask's stencil copies are checked as the renderers hold them.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/MaskableGraphic.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
// One class without a namespace that derives from MaskableGraphic and adds no fields, hence the
// base script's size. It gives the test a plain graphic to attach by name.
const DravikClassDefinition kClasses[] = {
    {"", "DrawnMaskableGraphic", "VorlaEngine.UI.MaskableGraphic", kDravikClassPublic, sizeof(UIScripts::MaskableGraphicScript)},
};

VorlaEngineScripts::GameObjectScript* ScriptOf(GameObject& go)
{
    return reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(&go));
}

// x and y are measured from the parent, so a child placed at 0, 0 is centred on its mask and
// overhangs it evenly.
GameObject& Place(const char* name, Transform* parent, float x, float y, float w, float h)
{
    GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
    auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
    rect->SetParent(parent, Transform::kSetParentKeepLocalPose);
    rect->SetSizeDelta(Vector2f(w, h));
    rect->SetAnchoredPosition(Vector2f(x, y));
    return go;
}

// Looks the class up by name, so kClasses must already be in the assembly's image. A failed add is
// silent here and shows up later in the captured pixels.
void Draw(GameObject& go, VorlaEngineScripts::ColorScript color)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "DrawnMaskableGraphic");
    auto* graphic = reinterpret_cast<UIScripts::GraphicScript*>(VorlaEngineScripts::AddComponent(ScriptOf(go), dravik_class_get_type_object(klass)));
    if (graphic != nullptr)
        UIScripts::GraphicSetColor(graphic, color);
}

void AddUI(GameObject& go, const char* className)
{
    if (VorlaEngineScripts::AddComponent(ScriptOf(go), dravik_class_get_type_object(UIScripts::UIClass(className))) == nullptr)
        std::fprintf(stderr, "no %s\n", className);
}

void AddMaskedGraphics()
{
    // Has to come before the first Draw, which finds its class in this image.
    dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
    GameObject* canvas = Named("Canvas");
    if (canvas == nullptr)
    {
        std::fprintf(stderr, "no canvas\n");
        return;
    }
    Transform* root = canvas->QueryComponent<Transform>();
    GameObject& mask = Place("Stencil Mask", root, -150, 100, 100, 50);
    // 128 / 255 lands on a whole byte value, where 0.5 would fall between 127 and 128. The graphic
    // is attached before the Mask, so it is already on the object when the Mask arrives.
    Draw(mask, {1.0f, 128 / 255.0f, 0.0f, 1.0f});
    AddUI(mask, "Mask");
    // 200 by 200 over a 100 by 50 mask: 50 units stick out left and right and 75 above and below,
    // so a mask that fails shows blue on all four sides.
    Draw(Place("Masked Child", mask.QueryComponent<Transform>(), 0, 0, 200, 200), {0.0f, 0.0f, 1.0f, 1.0f});

    // This object gets no graphic of its own, so only the green child can colour the area. The
    // child sticks out by 60 units at the sides and 10 above and below.
    GameObject& clip = Place("Rect Mask", root, 150, -100, 80, 80);
    AddUI(clip, "RectMask2D");
    Draw(Place("Clipped Child", clip.QueryComponent<Transform>(), 0, 0, 200, 100), {0.0f, 1.0f, 0.0f, 1.0f});
}

// Returns -1 for a missing material, a value the expected line never contains, so an absent
// material fails the test instead of crashing it.
int StencilOf(Material* material, const char* property)
{
    return material != nullptr ? int(material->GetFloat(Lumaq::FastPropertyName(property))) : -1;
}

// The stencil state the renderers draw with, after the frames ran.
void ReportStencil()
{
    GameObject* mask = Named("Stencil Mask");
    GameObject* child = Named("Masked Child");
    // Printing nothing is enough to fail: the death test needs the stencil line on standard error.
    if (mask == nullptr || child == nullptr)
        return;
    UI::CanvasRenderer* maskRenderer = mask->QueryComponent<UI::CanvasRenderer>();
    Material* writing = maskRenderer->GetMaterial(0);
    Material* pop = maskRenderer->GetPopMaterialCount() > 0 ? maskRenderer->GetPopMaterial(0) : nullptr;
    Material* testing = child->QueryComponent<UI::CanvasRenderer>()->GetMaterial(0);
    // Each triple is reference, operation, comparison. The test expects 1/2/8 for the mask and
    // 1/1/8 for its pop material, which differ only in the operation, and 1/0/3 for the child.
    std::fprintf(stderr, "stencil mask %d/%d/%d pop %d/%d/%d child %d/%d/%d\n", StencilOf(writing, UI::kStencilRef),
                 StencilOf(writing, UI::kStencilOp), StencilOf(writing, UI::kStencilComp), StencilOf(pop, UI::kStencilRef),
                 StencilOf(pop, UI::kStencilOp), StencilOf(pop, UI::kStencilComp), StencilOf(testing, UI::kStencilRef),
                 StencilOf(testing, UI::kStencilOp), StencilOf(testing, UI::kStencilComp));
}

// Builds the objects before frame 1 and reads the materials after frame 3, the same frame whose
// capture is compared.
class MaskingController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
            AddMaskedGraphics();
    }
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 3)
            ReportStencil();
    }
};
} // namespace

TEST(PlayerUIMaskingDeathTest, AMaskedChildShowsOnlyInsideItsMaskAndAClippedOneInsideItsRectMask)
{
    const std::string folder = MakeTestFolder("ui-masking-frames");
    // The player runs and exits in a child process, so the parent sees only its exit code, its
    // standard error and the files left in the folder.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new MaskingController(), 3, folder, 3)), ::testing::ExitedWithCode(0), "stencil mask 1/2/8 pop 1/1/8 child 1/0/3");
    // Starts as a failure, so a reference run that never sets it can't pass.
    int status = -1;
    const std::string out = RunReference("ui_masking_frame_reference.py", Capture(folder, 3), "", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("mask: inside mismatched 0 of "), std::string::npos) << out;
    EXPECT_NE(out.find("rect mask: inside mismatched 0 of "), std::string::npos) << out;
}
