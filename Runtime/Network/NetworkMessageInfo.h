#pragma once
// What a receiver learns about a state update or remote call: when it was
// sent, by which player and for which view. Handed to scripts as is.

#include "Runtime/Network/NetworkViewID.h"

struct NetworkMessageInfo
{
    // Seconds; -1 when the message carried no time stamp.
    double timestamp = -1.0;
    // The sender's player index; -1 when unknown.
    int sender = -1;
    NetworkViewID viewID;
};
