/*
 * Runs the engine's render pipeline entry point against a script method that is implemented here
 * in native code. The class is registered with the managed runtime, its static method is put into
 * the core scripting class table, and the arguments of the call are captured in file-level
 * variables for the test to check.
 */
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
int s_Calls = 0;
// -1 marks a null camera array, which keeps it apart from an empty one.
int s_CameraCount = -1;
void* s_Context = nullptr;
DravikObject* s_Asset = nullptr;

// Stands for the script side's RenderPipelineManager.DoRenderLoop_Internal.
void DoRenderLoop(DravikObject* asset, DravikArray* cameras, void* context)
{
    ++s_Calls;
    s_Asset = asset;
    s_CameraCount = cameras != nullptr ? int(dravik_array_length(cameras)) : -1;
    s_Context = context;
}

// The name and the three parameters have to agree with the lookup in the test and with the
// signature of DoRenderLoop, since the thunk is generated from that function.
const DravikMethodDefinition kPipelineMethods[] = {
    {"DoRenderLoop_Internal", "System.Void", "System.Object,System.Object[],System.IntPtr",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&DoRenderLoop>},
};
const DravikClassDefinition kPipelineClasses[] = {
    {"RenderTests", "Pipeline", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kPipelineMethods},
};

DravikClass* PipelineClass()
{
    // The static local registers the image and its classes once per process; later calls go
    // straight to the lookup.
    static const bool registered =
        dravik_image_add_classes(dravik_image_register("RenderPipelineScriptTests.dll"), kPipelineClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("RenderPipelineScriptTests.dll"), "RenderTests", "Pipeline");
}
} // namespace

TEST(RenderPipelineScripts, WithNoCamerasTheScriptLoopStillRuns)
{
    DravikClass* pipeline = PipelineClass();
    ASSERT_NE(nullptr, pipeline);
    // The engine-class table's entries stand in for the script side's until it has them.
    CoreScriptingClasses& classes = const_cast<CoreScriptingClasses&>(GetCoreScriptingClasses());
    // The class table is shared by the whole process, so a full copy is kept and written back at
    // the end.
    const CoreScriptingClasses saved = classes;
    classes.doRenderLoop_Internal = dravik_class_get_method_from_name(pipeline, "DoRenderLoop_Internal", 3);
    ASSERT_NE(nullptr, classes.doRenderLoop_Internal);
    // A camera class that is already loaded stays; the test class just fills an empty slot.
    if (classes.camera == nullptr)
        classes.camera = pipeline;

    LogCapture log;
    dynamic_array<Camera*> none(kMemTempAlloc);
    ScriptableRenderContext::ExtractAndExecuteRenderPipeline(none, nullptr, nullptr);
    EXPECT_EQ(1, s_Calls);
    // Zero rather than -1: the script receives an empty array, not null.
    EXPECT_EQ(0, s_CameraCount);
    EXPECT_NE(nullptr, s_Context);
    // No pipeline asset.
    EXPECT_EQ(nullptr, s_Asset);
    // Without the blit shader the context says so.
    EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!")) << log.Text();

    // Out-of-range default materials ask no script.
    EXPECT_EQ(nullptr, ScriptableRenderPipeline::GetDefaultMaterial(8));
    EXPECT_EQ(1, s_Calls);
    classes = saved;
}
