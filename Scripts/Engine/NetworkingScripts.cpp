/*
 * Describes three plain networking structs to the script runtime: each table row ties a script
 * field name and type to its offset in the matching C++ struct, and the class table joins those
 * rows to the struct's size. GetNetworkingScriptClasses hands the result out for registration. No
 * methods are defined, so scripts see nothing but data.
 */
#include "Scripts/Engine/NetworkingScripts.h"

namespace VorlaEngineScripts
{
namespace
{
constexpr uint32_t kStruct = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassBeforeFieldInit;

const DravikFieldDefinition kNetworkPlayerFields[] = {
    {"index", "System.Int32", offsetof(NetworkPlayerScript, index)},
};
const DravikFieldDefinition kNetworkViewIDFields[] = {
    {"levelPrefix", "System.UInt32", offsetof(NetworkViewIDScript, levelPrefix)},
    {"id", "System.UInt32", offsetof(NetworkViewIDScript, id)},
    {"isSceneID", "System.Boolean", offsetof(NetworkViewIDScript, isSceneID)},
};
// The sender and the view ID are nested by value, not referenced: the 4-byte player fills bytes 8
// to 11 and the 12-byte view ID bytes 12 to 23.
const DravikFieldDefinition kNetworkMessageInfoFields[] = {
    {"m_TimeStamp", "System.Double", offsetof(NetworkMessageInfoScript, timestamp), kDravikFieldPrivate},
    {"m_Sender", "VorlaEngine.NetworkPlayer", offsetof(NetworkMessageInfoScript, sender), kDravikFieldPrivate},
    {"m_ViewID", "VorlaEngine.NetworkViewID", offsetof(NetworkMessageInfoScript, viewID), kDravikFieldPrivate},
};

const DravikClassDefinition kNetworkingScriptClasses[] = {
    {"VorlaEngine", "NetworkPlayer", "System.ValueType", kStruct, sizeof(NetworkPlayerScript), kNetworkPlayerFields},
    {"VorlaEngine", "NetworkViewID", "System.ValueType", kStruct, sizeof(NetworkViewIDScript), kNetworkViewIDFields},
    {"VorlaEngine", "NetworkMessageInfo", "System.ValueType", kStruct, sizeof(NetworkMessageInfoScript), kNetworkMessageInfoFields},
};
} // namespace

std::span<const DravikClassDefinition> GetNetworkingScriptClasses()
{
    return kNetworkingScriptClasses;
}
} // namespace VorlaEngineScripts
