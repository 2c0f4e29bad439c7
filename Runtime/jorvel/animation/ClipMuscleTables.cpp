/*
 * Builds the names of the clip-muscle curve slots and a table of their hashes, ordered for
 * searching by hash. InitializeMuscleClipTables sizes the name array, fills it group by group
 * through the two helpers, then hashes the finished names and sorts the records. Both tables are
 * globals written without a lock, so nothing may read them meanwhile.
 */
#include "Runtime/jorvel/animation/ClipMuscleTables.h"

#include "Runtime/Utilities/CRC32.h"
#include "Runtime/jorvel/human/Hand.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/jorvel/human/HumanTrait.h"

#include <algorithm>

namespace jorvel
{
namespace animation
{
dynamic_array<core::string> s_ClipMuscleNameArray(kMemAnimation);
MuscleIndexId s_ClipMuscleIndexIDArray[kClipMuscleCurveSlotCount];

namespace
{
// Writes by index instead of appending, so the name array must already have its full size.
void AssignComponents(int32_t firstSlot, const core::string& base, std::initializer_list<const char*> suffixes)
{
    int32_t slot = firstSlot;
    for (const char* suffix : suffixes)
        s_ClipMuscleNameArray[slot++] = base + suffix;
}

void AssignHand(int32_t firstSlot, const char* prefix)
{
    for (uint32_t f = 0; f < uint32_t(hand::kFingerCount); ++f)
        for (uint32_t v = 0; v < uint32_t(hand::kFingerDoFCount); ++v)
        {
            core::string name(prefix, kMemAnimation);
            name += hand::FingerName(f);
            name += ".";
            name += hand::FingerDoFName(v);
            // A finger's degrees of freedom sit side by side, and the next finger starts
            // kFingerDoFCount slots later.
            s_ClipMuscleNameArray[firstSlot + hand::kFingerDoFCount * f + v] = name;
        }
}
} // namespace

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b)
{
    return a.id < b.id;
}

void InitializeMuscleClipTables()
{
    s_ClipMuscleNameArray.resize_initialized(kClipMuscleCurveSlotCount);

    static const char* const kFixed[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
                                           "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
    for (int32_t i = 0; i < 14; ++i)
        s_ClipMuscleNameArray[i] = kFixed[i];

    // A goal takes seven slots, three for T and four for Q: goal 1 starts at 14 + 7 = 21 and its Q
    // names at 24.
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const char* bone = human::BoneName(uint32_t(human::s_HumanGoalInfo[g].m_GoalBone));
        AssignComponents(kClipMuscleGoalSlot + 7 * g, core::string(bone) + "T", {".x", ".y", ".z"});
        AssignComponents(kClipMuscleGoalSlot + 7 * g + 3, core::string(bone) + "Q", {".x", ".y", ".z", ".w"});
    }

    for (uint32_t m = 0; m < uint32_t(human::kMuscleCount); ++m)
        s_ClipMuscleNameArray[kClipMuscleMuscleSlot + m] = human::MuscleName(m);

    AssignHand(kClipMuscleLeftHandSlot, "LeftHand.");
    AssignHand(kClipMuscleRightHandSlot, "RightHand.");

    // Three slots per entry: d = 2 fills slots 143 to 145.
    for (int32_t d = 0; d < human::kTDoFCount; ++d)
        AssignComponents(kClipMuscleTDoFSlot + 3 * d, core::string(human::BoneName(uint32_t(human::BoneFromTDoF(d)))) + "TDOF",
                         {".x", ".y", ".z"});

    for (uint32_t i = 0; i < uint32_t(kClipMuscleCurveSlotCount); ++i)
    {
        const core::string& name = s_ClipMuscleNameArray[i];
        // The record carries its slot number because sorting moves it away from position i.
        s_ClipMuscleIndexIDArray[i] = MuscleIndexId{i, CRCDone(CRCFeed(CRCBegin(), name.c_str(), name.size()))};
    }
    std::sort(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + kClipMuscleCurveSlotCount, MuscleIndexIdSortFunction);
}

void CleanupMuscleClipTables()
{
    // Names cannot be indexed after this until InitializeMuscleClipTables has run again.
    s_ClipMuscleNameArray.clear();
}

} // namespace animation
} // namespace jorvel
