/*
 * Copies finger values between hand poses and names fingers, phalanges and finger values from
 * fixed tables.
 */
#include "Runtime/jorvel/human/Hand.h"

namespace jorvel
{
namespace hand
{
void HandPoseCopy(const HandPose& source, HandPose& destination)
{
    for (int i = 0; i < kFingerValueCount; ++i)
        destination.m_FingerValues[i] = source.m_FingerValues[i];
}

const char* FingerName(uint32_t finger)
{
    static const char* const kNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    return kNames[finger];
}

const char* PhalangeName(uint32_t phalange)
{
    static const char* const kNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
    return kNames[phalange];
}

const char* FingerDoFName(uint32_t dof)
{
    // The order is that of the values within a finger, so value 6 of a pose is finger 1, value 2:
    // "Index" and "2 Stretched".
    static const char* const kNames[kFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    return kNames[dof];
}

} // namespace hand
} // namespace jorvel
