#include "Platform/Physics/PxKitInternal.h"

namespace physx
{
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    const PxU32 count = std::min(contactCount, bufferSize);
    if (points)
        std::copy(points, points + count, userBuffer);
    return points ? count : 0;
}
} // namespace physx
