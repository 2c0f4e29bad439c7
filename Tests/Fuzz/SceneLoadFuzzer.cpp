// The bytes are the first scene's file: the player boots once on a copy of the
// built data folder in the memory file system, then for each input loads the
// scene through the persistent manager, the awake queue and the scene manager,
// runs the first frame and unloads it again, as the player would on a
// damaged "level0". What the boot made (class registry, managers, the
// recording device, the shared assets) stays across inputs; each input resets
// only what it loaded.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const std::string kBuiltData = VORLA_BUILT_PLAYER_DATA;
const char kData[] = "mem:/app/Data";

void WriteMemoryFile(const std::string& name, const void* data, size_t size)
{
    File out;
    if (!out.Open(core::string((std::string(kData) + "/" + name).c_str()), kFilePermissionWrite) ||
        !out.Write(data, size) || !out.Close())
        std::abort();
}

void Boot()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    QuietFuzzLog();
    for (const char* name : {"boot.config", "globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets",
                             "vorla default resources"})
    {
        std::string bytes;
        if (!ReadFuzzFile(kBuiltData + "/" + name, bytes))
            std::abort();
        WriteMemoryFile(name, bytes.data(), bytes.size());
    }
    WriteMemoryFile("level0", "", 0);
    static RecordingGfxDevice device;
    SetPlayerGfxDevice(&device);
    if (!PlayerInitEngineNoGraphics(core::string(kData), core::string("mem:/app")) || !PlayerInitEngineGraphics(false))
        std::abort();
}

void ListAllObjects(dynamic_array<int32_t>& ids)
{
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids, true);
}

// The objects the boot left, listed once: every input ends with them again.
// Never freed, so that nothing is freed into the engine after it exits.
const dynamic_array<int32_t>& BootObjects()
{
    dynamic_array<int32_t>* ids = new dynamic_array<int32_t>(kMemDefault);
    ListAllObjects(*ids);
    return *ids;
}

// The synchronous load with the same integration steps, run back to back
// while the preload thread loads: without the player's 10 ms pause between
// them, which would cap the harness at a few dozen inputs a second.
void LoadFirstScene()
{
    LoadSceneOperation* operation = PlayerLoadFirstScene(true);
    PreloadManager& preload = GetPreloadManager();
    while (preload.IsLoadingOrQueued())
    {
        if (!preload.UpdatePreloadingSingleStep(kPreloadingWaitingForAll, 16))
            sched_yield();
    }
    if (operation != nullptr)
        operation->Release();
}
} // namespace

// Each input reaches some twenty thousand coverage features (the load, the
// awake and a whole frame), and libFuzzer's rare-feature bookkeeping over them
// cost more than the input itself: this harness fuzzes without it unless the
// command line asks for it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
    {
        if (std::strncmp((*argv)[i], "-entropic=", 10) == 0)
            return 0;
    }
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    static char entropic[] = "-entropic=0";
    arguments.insert(arguments.begin() + 1, entropic);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const dynamic_array<int32_t>& before = (Boot(), BootObjects());
    WriteMemoryFile("level0", data, size);
    LoadFirstScene();
    SetNeedToPerformRendering(true);
    PlayerLoop();
    UnloadGameScene();
    GetPersistentManager().UnloadStream(core::string("level0"), true);
    // Objects of the file that no scene held (a component without its game
    // object), through the checked path a script's destroy takes.
    dynamic_array<int32_t> now(kMemTempAlloc);
    ListAllObjects(now);
    for (int32_t id : now)
    {
        if (!std::binary_search(before.begin(), before.end(), id))
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object);
        }
    }
    static_cast<RecordingGfxDevice&>(GetPlayerGfxDevice()).ClearRecord();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::string level;
    if (!ReadFuzzFile(kBuiltData + "/level0", level))
        return false;
    return SaveFuzzSeed(folder, "seed-level0", level) && SaveFuzzSeed(folder, "seed-level0-cut", level.substr(0, level.size() * 3 / 4));
}
