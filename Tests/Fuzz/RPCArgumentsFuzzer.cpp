// Arriving RPC arguments unpacked into the parameters of a script method.
// Byte 0 picks the method (bit 0: the single values with a message info,
// else one array of every element type); the rest is the argument stream.
// Whatever arrives, a method that runs holds no more array bytes than the
// stream had, and no string beyond the 4096-character buffer.
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/RakNet/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/NetworkingScripts.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace VorlaEngineScripts;

namespace
{
// Feeds a raw argument stream to the RPC unpacker and lets the called script methods judge what
// they were given. Prepare builds one game object with a Receiver component and keeps its id and
// two methods for all runs. Each run notes the stream's length in g_StreamBytes and invokes one
// method, whose thunk leads to Values or Arrays below. Those two abort when an argument breaks a
// limit, while a call that the unpacker drops passes unnoticed.
struct ReceiverScript
{
    MonoBehaviourScript base;
};

// Has to be set before the invocation, as Arrays compares against it and has no other way to learn
// the stream's length.
size_t g_StreamBytes = 0;

// Null is accepted. The length is taken in UTF-8 bytes, and 4095 is the longest that passes, which
// leaves one byte of a 4096-byte buffer for the terminator.
void CheckString(const DravikString* s)
{
    if (s != nullptr && dravik_string_to_utf8(s).size() >= 4096)
        std::abort();
}

void Values(ReceiverScript*, bool, int32_t, float, DravikString* text, NetworkPlayerScript, NetworkViewIDScript, Vector3Script,
            QuaternionScript, NetworkMessageInfoScript info)
{
    CheckString(text);
    // The run passes a default SystemAddress as the sender, which must arrive here as player index
    // -1.
    if (info.sender.index != -1)
        std::abort();
}

void Arrays(ReceiverScript*, DravikArray* flags, DravikArray* bytes, DravikArray* ints, DravikArray* floats, DravikArray* players,
            DravikArray* views, DravikArray* vectors, DravikArray* rotations, DravikArray* texts)
{
    // Weighs each array by its element's size in the stream: 1, 4, 12 or 16 bytes. One element in
    // each of the eight arrays gives 1 + 1 + 4 * 3 + 12 * 2 + 16 = 54, so a shorter stream could
    // not have carried them. The texts are left out because strings travel compressed.
    size_t total = flags->length + bytes->length + 4 * (ints->length + floats->length + players->length) +
                   12 * (views->length + vectors->length) + 16 * rotations->length;
    if (total > g_StreamBytes)
        std::abort();
    for (uint32_t i = 0; i < texts->length; ++i)
        CheckString(reinterpret_cast<DravikString**>(reinterpret_cast<char*>(texts) + 32)[i]);
}

// The signature texts must list the parameters of Values and Arrays in the same order and number.
// The receiver pointer that comes first in both functions is not listed.
const DravikMethodDefinition kReceiverMethods[] = {
    {"Values", "System.Void",
     "System.Boolean,System.Int32,System.Single,System.String,VorlaEngine.NetworkPlayer,VorlaEngine.NetworkViewID,VorlaEngine.Vector3,"
     "VorlaEngine.Quaternion,VorlaEngine.NetworkMessageInfo",
     kDravikMethodPublic, DravikInstanceThunkFor<&Values>},
    {"Arrays", "System.Void",
     "System.Boolean[],System.Byte[],System.Int32[],System.Single[],VorlaEngine.NetworkPlayer[],VorlaEngine.NetworkViewID[],"
     "VorlaEngine.Vector3[],VorlaEngine.Quaternion[],System.String[]",
     kDravikMethodPublic, DravikInstanceThunkFor<&Arrays>},
};
const DravikClassDefinition kClasses[] = {
    {"FuzzRPC", "Receiver", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(ReceiverScript), {}, kReceiverMethods},
};

struct Target
{
    // Kept as an id and turned back into a pointer in each run, so no raw component pointer
    // outlives a run.
    int32_t behaviourID = 0;
    ScriptingMethodPtr methods[2] = {nullptr, nullptr};
};

Target& Prepare()
{
    static Target target = [] {
        InitializeFuzzScriptRuntime("vorla_fuzz_rpcarguments", "FuzzRPC.dll", kClasses);
        ScriptingClassPtr klass = dravik_class_from_name(dravik_image_loaded("FuzzRPC.dll"), "FuzzRPC", "Receiver");
        GameObject& go = MonoCreateGameObject("Receiver");
        core::string error;
        Vorla::Component* component = AddScriptComponent(go, klass, &error);
        if (component == nullptr)
            std::abort();
        Target t;
        t.behaviourID = component->GetInstanceID();
        t.methods[0] = scripting_class_get_method_from_name(klass, "Values", -1);
        t.methods[1] = scripting_class_get_method_from_name(klass, "Arrays", -1);
        return t;
    }();
    return target;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Target& target = Prepare();
    if (size < 1)
        return 0;
    // An odd first byte picks methods[0], which is Values, and an even one picks Arrays.
    ScriptingMethodPtr method = target.methods[(data[0] & 1) != 0 ? 0 : 1];
    // The stream over a copy of its own size, so a read past its end is seen.
    std::vector<uint8_t> bytes(data + 1, data + size);
    g_StreamBytes = bytes.size();
    RakNet::BitStream stream(bytes.data(), bytes.size(), false);
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(Object::IDToPointer(target.behaviourID));
    UnpackAndInvokeRPCMethod(behaviour, method, stream, RakNet::SystemAddress(), NetworkViewID(), 1000, nullptr);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> seeds;
    {
        RakNet::BitStream s;
        // The selector fills exactly one byte. The bool after it takes a single bit, so the later
        // fields are not byte-aligned, but they keep the same bit positions once the selector is
        // cut off.
        s.Write(uint8_t(1));
        s.Write(true);
        s.Write(int32_t(-7));
        s.Write(2.5f);
        s.WriteCompressedString("hello");
        s.Write(int32_t(3));
        NetworkViewID viewID;
        viewID.id = 300;
        viewID.Write(s);
        // Three floats for the vector and four for the rotation. Nothing is written for the
        // message info, which is not part of the stream.
        for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            s.Write(f);
        seeds.emplace_back(reinterpret_cast<const char*>(s.GetData()), s.GetNumberOfBytesUsed());
    }
    {
        // Every array with one element as the array holds it, two strings.
        RakNet::BitStream s;
        s.Write(uint8_t(0));
        // Element sizes in the parameter order of Arrays. Each array is a 32-bit count followed by
        // its elements, here filled with the bytes 1, 2, 3 and so on.
        const size_t sizes[] = {1, 1, 4, 4, 4, 12, 12, 16};
        for (size_t elementSize : sizes)
        {
            s.Write(uint32_t(1));
            for (size_t i = 0; i < elementSize; ++i)
                s.Write(uint8_t(i + 1));
        }
        s.Write(uint32_t(2));
        s.WriteCompressedString("a");
        s.WriteCompressedString("");
        seeds.emplace_back(reinterpret_cast<const char*>(s.GetData()), s.GetNumberOfBytesUsed());
    }
    // A lying count, and an empty stream.
    seeds.push_back(std::string("\x00\x7f\xff\xff\xff\x01", 6));
    seeds.push_back(std::string("\x01", 1));
    return SaveFuzzSeeds(folder, seeds);
}
