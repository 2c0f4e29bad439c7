#pragma once
// The humanoid vocabulary: body bone and muscle names by number, and the
// process-wide display-name tables built once at start-up by the animator's
// class initialisation and freed by its clean-up (main thread only).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace jorvel
{
namespace human
{
constexpr int kBoneCount = 25;

// No range check: bones 0..24, muscles 0..54.
const char* BoneName(uint32_t bone);
const char* MuscleName(uint32_t muscle);

} // namespace human
} // namespace jorvel

class HumanTrait
{
public:
    typedef dynamic_array<core::string> NameList;

    static constexpr int kMuscleNameCount = 95;
    static constexpr int kBoneNameCount = 55;

    static NameList* m_MuscleName;
    static NameList* m_BoneName;
    // Script bone number to bone number, and back.
    static int32_t* m_BoneIndexFromMono;
    static int32_t* m_BoneIndexToMono;
    static NameList* m_MonoBoneName;

    // "Left " or "Right ", then the finger and value names of i when i is 0..19.
    static core::string GetFingerMuscleName(int32_t i, bool left);
    // "Left " or "Right ", then the finger and phalange names of i when i is 0..14.
    static core::string GetFingerName(int32_t i, bool left);

    static void InitializeMuscleName();
    static void InitializeBoneName();
    // Needs m_BoneName.
    static void InitializeMonoIndicies();
    static void CleanupClass();
};
