#pragma once
// An arriving RPC's argument bits unpacked into the parameters of a script
// method, which then runs on the behaviour's script instance. Main thread.

#include "Platform/RakNet/NetTime.h"
#include "Platform/RakNet/SystemAddress.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class MonoBehaviour;
class Object;
struct NetworkViewID;
namespace RakNet { class BitStream; }

// Reads one value per parameter of `method` from `stream` (a NetworkMessageInfo
// parameter takes no bits: it is {timestamp / 1000, the sender's player index,
// viewID}). A parameter of another type or a read past the end logs the
// mismatch with `context` and calls nothing. True when the method ran without
// an exception; an exception is logged with the behaviour's instance ID.
bool UnpackAndInvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method, RakNet::BitStream& stream,
                              const RakNet::SystemAddress& sender, const NetworkViewID& viewID, RakNet::Time timestamp,
                              Object* context);
