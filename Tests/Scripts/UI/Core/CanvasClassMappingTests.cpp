// Native canvas types registered in the UI namespace find their script
// classes in the canvas module's assembly, both ways, and their wrappers get
// the canvas module's class.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace UITests;

namespace
{
DravikClass* ModuleClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", name);
}

TEST(CanvasClassMapping, UITypesMapToTheCanvasModulesClasses)
{
    InitializeBatchDelete();
    EnsureUIClasses();
    ScriptingManager* manager = GetScriptingManagerPtr();
    ASSERT_NE(manager, nullptr);
    DravikClass* canvasClass = ModuleClass("Canvas");
    ASSERT_NE(canvasClass, nullptr);
    EXPECT_EQ(manager->NativeTypeForScriptingClass(canvasClass), TypeOf<UI::Canvas>());
    EXPECT_EQ(manager->ClassForNativeType(TypeOf<UI::Canvas>()), canvasClass);

    GameObject& go = NewUIObject("canvas");
    Vorla::Component* canvas = AddComponentUnchecked(go, TypeOf<UI::Canvas>());
    ASSERT_NE(canvas, nullptr);
    auto* wrapper = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(canvas));
    EXPECT_EQ(dravik_object_get_class(wrapper), canvasClass);
    DestroyNow(go);
    CleanupBatchDelete();
}
} // namespace
