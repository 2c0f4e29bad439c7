// The bytes are the first scene's file: the player boots once on a copy of the
// built data folder in the memory file system, then for each input loads the
// scene through the persistent manager, the awake queue and the scene manager,
// runs the first frame and unloads it again, as the player would on a
// damaged "level0".
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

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

dynamic_array<int32_t> AllObjects()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<Object>(), ids, true);
    return ids;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Booted = (Boot(), true);
    (void)s_Booted;
    const dynamic_array<int32_t> before = AllObjects();
    WriteMemoryFile("level0", data, size);
    PlayerLoadFirstScene(false);
    SetNeedToPerformRendering(true);
    PlayerLoop();
    UnloadGameScene();
    GetPersistentManager().UnloadStream(core::string("level0"), true);
    // Objects of the file that no scene held (a component without its game
    // object), through the checked path a script's destroy takes.
    for (int32_t id : AllObjects())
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
