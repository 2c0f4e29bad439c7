/*
 * Checks when the engine calls its graphics hooks, by installing hooks that append their name to
 * one list. Each scenario boots part of the engine in a child process, drives start-up or
 * clean-up, and compares the list with the exact expected sequence. The exit code carries the
 * verdict to the parent test, since the list itself stays in the child. Sequences are compared as
 * a whole, so an added, missing or moved hook call fails the scenario.
 */
#include "Runtime/Misc/PlayerGraphicsHooks.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Steps;
// Read by the hook when it is called, not when the hooks are built, so a scenario can change the
// answer by setting this.
bool s_GraphicsSettings = true;

// The lambda captures nothing, so it converts to a plain function pointer; the name must therefore
// be a literal and the list must have static storage.
#define STEP(name) [] { s_Steps.push_back(name); }

PlayerGraphicsHooks RecordingHooks()
{
    PlayerGraphicsHooks hooks = {};
    hooks.initRenderBufferManager = STEP("initRenderBufferManager");
    hooks.cleanupRenderBuffers = STEP("cleanupRenderBuffers");
    hooks.releaseRenderBufferManager = STEP("releaseRenderBufferManager");
    hooks.initScalableBufferManager = STEP("initScalableBufferManager");
    hooks.initFrameTimingManager = STEP("initFrameTimingManager");
    hooks.releaseFrameTimingManager = STEP("releaseFrameTimingManager");
    hooks.initializeShaders = STEP("initializeShaders");
    hooks.loadDefaultShaders = STEP("loadDefaultShaders");
    hooks.updateGlobalShaderProperties = [](float time) {
        // The time is cut to a whole number to give stable text: -1.0f is logged as
        // "updateGlobalShaderProperties(-1)", but a fraction would be lost.
        s_Steps.push_back("updateGlobalShaderProperties(" + std::to_string(int(time)) + ")");
    };
    hooks.cleanupShaders = STEP("cleanupShaders");
    hooks.cleanupShaderPassContext = STEP("cleanupShaderPassContext");
    hooks.grabPassesDidClearAllTempRenderTextures = STEP("grabPassesDidClearAllTempRenderTextures");
    hooks.clearMaterialProperties = STEP("clearMaterialProperties");
    hooks.initializeMeshVertexFormatManager = STEP("initializeMeshVertexFormatManager");
    hooks.cleanupMeshVertexFormatManager = STEP("cleanupMeshVertexFormatManager");
    // This query leaves no entry, so the expected sequences do not show how often the engine asks.
    hooks.graphicsSettingsExist = [] { return s_GraphicsSettings; };
    hooks.warmupPreloadedShaders = STEP("warmupPreloadedShaders");
    hooks.initShaderDefines = STEP("initShaderDefines");
    hooks.releaseSkyboxVertexBuffers = STEP("releaseSkyboxVertexBuffers");
    hooks.textRenderingCleanup = STEP("textRenderingCleanup");
    return hooks;
}
#undef STEP

int Finish(const std::vector<std::string>& expected)
{
    // The actual steps go to the error stream, so that a failed scenario can show what ran instead
    // of just an exit code.
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "%s\n", step.c_str());
    return s_Steps == expected ? 0 : 1;
}

// Stage two twice, graphics clean-up twice, graphics again, then the first
// scene's pre-awake callbacks: the warm-up is registered once only.
void GraphicsLifecycleAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    EnsurePlayerObjectClasses();
    // Stage two loads the global managers from the current directory.
    File::SetCurrentDirectory(core::string(VORLA_BUILT_PLAYER_DATA));
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    ManagerContextInitializeClasses();
    SetPlayerGraphicsHooks(RecordingHooks());

    // The steps are chained with &&: once one fails, the later initialisations are skipped and the
    // process exits with 2.
    bool ok = PlayerInitEngineGraphics(false) && GetBuiltinResourceManager().IsInitialized() &&
              GetBuiltinResourceManager().GetResourceCount() > 0;
    // The "--" entries separate the phases, so a hook called in the wrong phase fails the
    // comparison even if the overall order of names is right.
    s_Steps.push_back("--");
    // Repeating stage two must not initialise graphics again. The expected list has just the
    // update of the global shader properties after the first separator.
    ok = ok && PlayerInitEngineGraphics(false);
    s_Steps.push_back("--");
    CleanupEngineGraphics();
    ok = ok && GetBuiltinResourceManager().GetResourceCount() == 0;
    // The second clean-up finds nothing left to release; the expected list holds the four clean-up
    // steps a single time before the next separator.
    CleanupEngineGraphics();
    s_Steps.push_back("--");
    // After a clean-up the full initialisation has to run again. The call goes below stage two, so
    // the shader property update is absent from this phase.
    ok = ok && InitializeEngineGraphics(false);
    s_Steps.push_back("--");
    // Graphics has been initialised twice by now. If each time registered the warm-up, this call
    // would log "warmupPreloadedShaders" twice, and one entry is expected.
    GlobalCallbacks::Get().playerLoadFirstScenePreAwake.Invoke();
    const std::vector<std::string> once = { "initScalableBufferManager", "initFrameTimingManager", "initializeShaders",
                                            "initializeMeshVertexFormatManager", "loadDefaultShaders", "initShaderDefines" };
    std::vector<std::string> expected = once;
    expected.push_back("updateGlobalShaderProperties(-1)");
    expected.push_back("--");
    expected.push_back("updateGlobalShaderProperties(-1)");
    expected.push_back("--");
    for (const char* step : { "cleanupShaders", "cleanupMeshVertexFormatManager", "cleanupShaderPassContext",
                              "releaseFrameTimingManager", "--" })
        expected.push_back(step);
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("--");
    expected.push_back("warmupPreloadedShaders");
    // Exit code 0 means the sequence matched, 1 that it differed, and 2 that a start-up or
    // resource check failed before the comparison.
    std::exit(ok ? Finish(expected) : 2);
}

TEST(PlayerGraphicsHooksDeathTest, GraphicsStartUpRunsOnceInOrderAndRegistersTheWarmUpOnce)
{
    EXPECT_EXIT(GraphicsLifecycleAndExit(), testing::ExitedWithCode(0), "");
}

void WithoutGraphicsSettingsAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    EnsurePlayerObjectClasses();
    s_GraphicsSettings = false;
    SetPlayerGraphicsHooks(RecordingHooks());
    InitializeEngineGraphics(false);
    // The pre-awake callbacks are invoked so that a wrongly registered warm-up would show up; the
    // expected list ends at "loadDefaultShaders", without the warm-up or the shader defines.
    GlobalCallbacks::Get().playerLoadFirstScenePreAwake.Invoke();
    std::exit(Finish({ "initScalableBufferManager", "initFrameTimingManager", "initializeShaders",
                       "initializeMeshVertexFormatManager", "loadDefaultShaders" }));
}

TEST(PlayerGraphicsHooksDeathTest, WithoutGraphicsSettingsNoWarmUpAndNoShaderDefines)
{
    EXPECT_EXIT(WithoutGraphicsSettingsAndExit(), testing::ExitedWithCode(0), "");
}

// Render buffers, text and grab passes go while the objects are deleted,
// materials are cleared after the last deletion, then the skybox and the
// render-buffer manager, then the graphics clean-up.
void EngineCleanupAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    EnsurePlayerObjectClasses();
    InitPathNamePersistentManager();
    InitializeEngineGraphics(false);
    // The hooks are installed after the initialisation, so its steps are not recorded and the list
    // begins with the clean-up.
    SetPlayerGraphicsHooks(RecordingHooks());
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // These two callbacks leave markers that place the hook calls relative to object deletion:
    // three hooks come before the first marker, the material clean-up falls between the two, and
    // the rest follows the second.
    callbacks.cleanupAllObjects.Register([] { s_Steps.push_back("cleanupAllObjectsMidway"); });
    callbacks.shutdownAfterCleanupAllObjects.Register([] { s_Steps.push_back("afterCleanupAllObjects"); });
    CleanupEngine();
    std::exit(Finish({ "textRenderingCleanup", "cleanupRenderBuffers", "grabPassesDidClearAllTempRenderTextures",
                       "cleanupAllObjectsMidway", "clearMaterialProperties", "afterCleanupAllObjects",
                       "releaseSkyboxVertexBuffers", "releaseRenderBufferManager", "cleanupShaders",
                       "cleanupMeshVertexFormatManager", "cleanupShaderPassContext", "releaseFrameTimingManager" }));
}

TEST(PlayerGraphicsHooksDeathTest, EngineCleanupReleasesGraphicsAfterTheObjects)
{
    EXPECT_EXIT(EngineCleanupAndExit(), testing::ExitedWithCode(0), "");
}

// Stage one initialises the render-buffer manager; without any hooks the
// engine still comes up.
void StageOneAndExit(bool withHooks)
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    if (withHooks)
        SetPlayerGraphicsHooks(RecordingHooks());
    InitializeEngineNoGraphics();
    // With hooks the single recorded step is compared. Without them there is nothing to record,
    // and getting this far without a crash is the result.
    std::exit(withHooks ? Finish({ "initRenderBufferManager" }) : 0);
}

TEST(PlayerGraphicsHooksDeathTest, StageOneInitialisesTheRenderBufferManager)
{
    // The two variants run in separate children, so the hooks installed for the first are not
    // present in the second.
    EXPECT_EXIT(StageOneAndExit(true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(StageOneAndExit(false), testing::ExitedWithCode(0), "");
}
} // namespace
