/*
 * Holds the names of bones and muscles and builds the display-name tables from them. The body
 * names come from two fixed arrays, and the finger names are put together from a side prefix, a
 * finger and a phalange or value name. InitializeBoneName must run before InitializeMonoIndicies,
 * which reorders its list into the script numbering. The tables live in static pointers that
 * CleanupClass frees and resets to null, so each initialiser should run once between clean-ups.
 */
#include "Runtime/jorvel/human/HumanTrait.h"

#include "Runtime/jorvel/human/HumanPose.h"

namespace jorvel
{
namespace human
{
// The position in the array is the bone number, the same numbering that BoneFromTDoF returns, so
// entries cannot be reordered alone. The returned literal lives as long as the process and must
// not be freed.
const char* BoneName(uint32_t bone)
{
    static const char* const kNames[kBoneCount] = {
        "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
        "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
        "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};
    return kNames[bone];
}

// The position is the muscle number used in HumanPose::m_Muscles. HumanPoseMirror relies on this
// grouping: 0..8 torso, 9..20 neck, head, eyes and jaw, 21..36 legs, 37..54 arms.
const char* MuscleName(uint32_t muscle)
{
    static const char* const kNames[55] = {
        "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
        "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
        "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
        "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close",
        "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
        "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out",
        "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
        "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out",
        "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
        "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
        "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
        "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
        "Right Hand In-Out"};
    return kNames[muscle];
}

} // namespace human
} // namespace jorvel

HumanTrait::NameList* HumanTrait::m_MuscleName = nullptr;
HumanTrait::NameList* HumanTrait::m_BoneName = nullptr;
int32_t* HumanTrait::m_BoneIndexFromMono = nullptr;
int32_t* HumanTrait::m_BoneIndexToMono = nullptr;
HumanTrait::NameList* HumanTrait::m_MonoBoneName = nullptr;

namespace
{
core::string SidePrefix(bool left) { return core::string(left ? "Left " : "Right "); }

// Reserves the final count up front so that filling the list does not reallocate. The list is
// created under kMemAnimation and has to be deleted with the same label.
HumanTrait::NameList* CreateNameList(size_t capacity)
{
    HumanTrait::NameList* list = VORLA_NEW(HumanTrait::NameList, kMemAnimation)(kMemAnimation);
    list->reserve(capacity);
    return list;
}
} // namespace

core::string HumanTrait::GetFingerMuscleName(int32_t i, bool left)
{
    core::string name = SidePrefix(left);
    // The unsigned comparison rejects negative numbers too. An index out of range yields just the
    // side prefix, with its trailing space.
    if (uint32_t(i) < uint32_t(jorvel::hand::kFingerValueCount))
    {
        // Values are stored finger by finger, so the quotient picks the finger and the remainder
        // the value within it. GetFingerName splits its index the same way by phalange.
        name += jorvel::hand::FingerName(i / jorvel::hand::kFingerDoFCount);
        name += " ";
        name += jorvel::hand::FingerDoFName(i % jorvel::hand::kFingerDoFCount);
    }
    return name;
}

core::string HumanTrait::GetFingerName(int32_t i, bool left)
{
    core::string name = SidePrefix(left);
    if (uint32_t(i) < uint32_t(jorvel::hand::kFingerCount * jorvel::hand::kPhalangeCount))
    {
        name += jorvel::hand::FingerName(i / jorvel::hand::kPhalangeCount);
        name += " ";
        name += jorvel::hand::PhalangeName(i % jorvel::hand::kPhalangeCount);
    }
    return name;
}

void HumanTrait::InitializeMuscleName()
{
    m_MuscleName = CreateNameList(kMuscleNameCount);
    for (uint32_t m = 0; m < uint32_t(jorvel::human::kMuscleCount); ++m)
        m_MuscleName->push_back(core::string(jorvel::human::MuscleName(m)));
    // Left hand first, then right: 55 body muscles plus two hands of 20 values make the 95 entries
    // reserved.
    for (bool left : {true, false})
        for (int32_t i = 0; i < jorvel::hand::kFingerValueCount; ++i)
            m_MuscleName->push_back(GetFingerMuscleName(i, left));
}

void HumanTrait::InitializeBoneName()
{
    m_BoneName = CreateNameList(kBoneNameCount);
    for (uint32_t b = 0; b < uint32_t(jorvel::human::kBoneCount); ++b)
        m_BoneName->push_back(core::string(jorvel::human::BoneName(b)));
    // The 25 body bones are followed by 15 left and 15 right phalanges, 55 in all, so finger bones
    // start at 25 and 40.
    for (bool left : {true, false})
        for (int32_t i = 0; i < jorvel::hand::kFingerCount * jorvel::hand::kPhalangeCount; ++i)
            m_BoneName->push_back(GetFingerName(i, left));
}

void HumanTrait::InitializeMonoIndicies()
{
    m_BoneIndexFromMono = static_cast<int32_t*>(VORLA_MALLOC(kMemAnimation, sizeof(int32_t) * kBoneNameCount));
    m_BoneIndexToMono = static_cast<int32_t*>(VORLA_MALLOC(kMemAnimation, sizeof(int32_t) * kBoneNameCount));
    // The script numbering moves "UpperChest" (bone 9) to the end.
    for (int32_t s = 0; s < kBoneNameCount; ++s)
        m_BoneIndexFromMono[s] = s < 9 ? s : s < kBoneNameCount - 1 ? s + 1 : 9;
    // The mapping hits each bone number exactly once, so inverting it fills every slot of the
    // uninitialised array.
    for (int32_t s = 0; s < kBoneNameCount; ++s)
        m_BoneIndexToMono[m_BoneIndexFromMono[s]] = s;
    m_MonoBoneName = CreateNameList(kBoneNameCount);
    for (int32_t s = 0; s < kBoneNameCount; ++s)
        m_MonoBoneName->push_back((*m_BoneName)[m_BoneIndexFromMono[s]]);
}

void HumanTrait::CleanupClass()
{
    vorla_delete(m_MuscleName, kMemAnimation);
    vorla_delete(m_BoneName, kMemAnimation);
    vorla_delete(m_MonoBoneName, kMemAnimation);
    VORLA_FREE(kMemAnimation, m_BoneIndexFromMono);
    VORLA_FREE(kMemAnimation, m_BoneIndexToMono);
    // Null pointers keep later readers from following freed memory and let the initialisers run
    // again.
    m_MuscleName = nullptr;
    m_BoneName = nullptr;
    m_MonoBoneName = nullptr;
    m_BoneIndexFromMono = nullptr;
    m_BoneIndexToMono = nullptr;
}
