#pragma once
// The identity of a network view and its compact variable-length wire form.
// Scene IDs belong to the views of a loaded scene; allocated IDs come from
// the batches of the view-ID allocator.

#include "Runtime/Core/String.h"

#include <cstdint>

namespace RakNet { class BitStream; }

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    bool isSceneID = false;

    // Writes the shortest form that holds the ID; an ID outside every form is
    // not written at all (the receiver's stream then runs short).
    void Write(RakNet::BitStream& stream) const;
    // Zeroes the ID first; false when the stream holds too few bits.
    bool Read(RakNet::BitStream& stream);
    core::string ToString() const;

    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }

    bool operator==(const NetworkViewID& o) const
    {
        return levelPrefix == o.levelPrefix && id == o.id && isSceneID == o.isSceneID;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
};

// The limits of the wire forms.
enum
{
    kShortSceneViewIDLimit = 1023,
    kShortSceneLevelPrefixLimit = 15,
    kShortAllocatedViewIDLimit = 16383,
    kLongSceneViewIDLimit = 16383,
    kLongSceneLevelPrefixLimit = 32767,
    kLongAllocatedViewIDLimit = 536870911,
};
