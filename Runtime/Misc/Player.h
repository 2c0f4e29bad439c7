#pragma once
// The engine side of the player's life: the stages the shell calls to bring
// the engine up from the data folder, and the clean-up that tears it down.
// Each stage prints its failure to the console and returns false; the shell
// then ends the process. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

// Stage 1: the engine without graphics, the data folder mounted and the
// settings and input managers loaded from "globalgamemanagers".
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder);
// Stage 2: graphics initialisation and the global managers. The argument is not used.
bool PlayerInitEngineGraphics(bool unused);
class LoadSceneOperation;

// Stage 4: a fresh bootstrap scene, then the first scene of the build
// settings loaded from "level0" with "sharedassets0.assets". Asynchronously
// the operation is returned (the caller owns its creator reference);
// synchronously the load has completed and null is returned.
LoadSceneOperation* PlayerLoadFirstScene(bool async);
LoadSceneOperation* PlayerStartFirstScene(bool async);
// True once the engine is cleaned up.
bool PlayerCleanup(bool forceQuit);

// Always true.
bool InitializeEngineNoGraphics();
// Once; later calls return true at once.
bool InitializeEngineGraphics(bool unused);
void CleanupEngineGraphics();
void CleanupEngine();
void CleanupAllObjects();

void AddPathRemapsForBuiltinResources(const core::string& applicationFolder);
// Instance IDs of every game object that is neither persistent nor marked with hide-flag value 4.
void CollectSceneGameObjects(dynamic_array<int32_t>& instanceIDs);
// Before a single-mode load: destroys the scene game objects (roots first)
// and forgets the loaded scenes; prints the time it took.
void UnloadGameScene();
// After a scene load has completed.
void CleanupAfterLoad();
// Nothing to do in the player.
void PostprocessScene();
void VerifyNothingIsPersistentInLoadedScene(const core::string& path);

// The pieces of start-up owned by work above the player: classes of the
// libraries above it and the managed runtime. A null member is skipped.
struct PlayerStartupHooks
{
    // Registers the classes of the libraries above the player.
    void (*registerMoreClasses)();
    // Registers the classes of the graphics libraries (shaders and materials).
    void (*registerGraphicsClasses)();
    void (*cleanupManagedRuntime)();
    // The script execution-order and managed-attribute managers.
    void (*initializeScriptManagers)();
    void (*cleanupScriptManagers)();
    // While objects are cleaned up, after the scene hierarchies are gone: in
    // script execution order, every script behaviour that still exists and
    // is not in its update managers is told it is about to be destroyed.
    void (*willDestroyScriptBehaviours)();
};
void SetPlayerStartupHooks(const PlayerStartupHooks& hooks);
const PlayerStartupHooks& GetPlayerStartupHooks();
