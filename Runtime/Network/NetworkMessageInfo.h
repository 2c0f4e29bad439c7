#pragma once
// What a script method learns about the message that called it. Laid out as
// the script struct VorlaEngine.NetworkMessageInfo, which receives it whole.

#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>

struct NetworkMessageInfo
{
    // Seconds of the sender's kit clock; -1 when the message carried none.
    double timestamp = -1.0;
    // The sending player's index; -1 when unknown.
    int sender = -1;
    NetworkViewID viewID;
};
static_assert(offsetof(NetworkMessageInfo, sender) == 8 && offsetof(NetworkMessageInfo, viewID) == 12 &&
              sizeof(NetworkMessageInfo) == 24);
static_assert(offsetof(NetworkViewID, id) == 4 && offsetof(NetworkViewID, isSceneID) == 8 && sizeof(NetworkViewID) == 12);
