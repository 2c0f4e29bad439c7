/*
 * Builds the argument streams and the fixture that the RPC and network view tests stand on.
 * ReferenceStream runs a Python script and turns the bit count and hex it prints into a BitStream,
 * so expected bytes come from a second implementation. SetUp puts a fresh network manager into the
 * context; objects made through the fixture are remembered by instance ID, and TearDown destroys
 * them before the manager.
 */
#include "Tests/Runtime/NetworkScripting/NetworkScriptingTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/RunCommand.h"

#include <sstream>

namespace
{
// The manager's type is registered only if its ID is not known yet, so an earlier registration is
// left alone.
void RegisterNetworkClasses()
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(149) == nullptr)
        RegisterClass_NetworkManager();
    // Registered only where views are used; the player never makes one.
    RegisterClass_NetworkView();
}
// The comma expression yields a value for a static, which makes the registration run during static
// initialisation, before any test.
const bool s_ClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterNetworkClasses), true);
} // namespace

RakNet::BitStream ReferenceStream(const std::string& command)
{
    std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                 "/Tests/Runtime/Network/network_bits_reference.py '" + command + "'");
    std::istringstream line(out);
    size_t bits = 0;
    std::string hex;
    line >> bits >> hex;
    RakNet::BitStream stream;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        stream.Write(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // Bytes are written whole, then the end is moved back to the real bit count: for 33 bits, five
    // bytes are written and the end goes from 40 to 33. Readers then run out exactly where the
    // writer stopped.
    stream.SetWriteOffset(bits);
    return stream;
}

std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < length; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

void NetworkRPCTest::SetUp()
{
    InitializeBatchDelete();
    NetworkManager* manager = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), TypeOf<NetworkManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    m_ManagerID = manager->GetInstanceID();
    SetManagerPtrInContext(kNetworkManager, manager);
}

// The objects go first: their views leave the manager's lists.
void NetworkRPCTest::TearDown()
{
    // Objects that a test has already destroyed no longer resolve and are skipped.
    for (int32_t id : m_Objects)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(::Object::IDToPointer(id)))
            DestroyObjectHighLevel(go);
    // The slot is emptied before the manager is destroyed, so it never holds a dead pointer.
    SetManagerPtrInContext(kNetworkManager, nullptr);
    if (::Object* manager = ::Object::IDToPointer(m_ManagerID))
        DestroySingleObject(manager);
    CleanupBatchDelete();
}

NetworkManager& NetworkRPCTest::Manager()
{
    return *static_cast<NetworkManager*>(::Object::IDToPointer(m_ManagerID));
}

GameObject& NetworkRPCTest::Object(const char* name)
{
    GameObject& go = MonoCreateGameObject(name);
    m_Objects.push_back(go.GetInstanceID());
    return go;
}
