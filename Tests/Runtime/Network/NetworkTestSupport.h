#pragma once
// What the network tests share: the engine's classes with the network ones,
// the Python writer of the wire forms, and a stream's written bits as
// "<bit count> <hex>" to compare with it.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Support/RunCommand.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// The engine's classes with both network managers, once per process however
// many test files ask; each file then adds its own message callbacks.
inline void EnsureNetworkClassesForTests()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(149) == nullptr)
        RegisterClass_NetworkManager();
    if (Vorla::Type::FindTypeByName("NetworkView") == nullptr)
        RegisterClass_NetworkView();
    if (TypeManager::Get().FindTypeByPersistentTypeID(155) == nullptr)
        RegisterClass_MasterServerInterface();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
}

// The one game object that hears the managers' announcements in this
// process (a second one would hear each of them again); made on first use.
inline const void* NetworkTestListener()
{
    static const void* s_Listener = &CreateGameObject("Network listener", "Transform", nullptr).GetComponentAtIndex(0);
    return s_Listener;
}

inline std::vector<std::string> NetworkBitsReference(const std::vector<std::string>& commands)
{
    std::string command = std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR + "/Tests/Runtime/Network/network_bits_reference.py";
    for (const std::string& c : commands)
        command += " '" + c + "'";
    std::istringstream out(RunCommand(command));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

inline std::string WrittenBits(const RakNet::BitStream& stream)
{
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < stream.GetNumberOfBytesUsed(); ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", stream.GetData()[i]);
        hex += digits;
    }
    return std::to_string(stream.GetNumberOfBitsUsed()) + " " + hex;
}
