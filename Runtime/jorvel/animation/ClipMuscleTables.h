#pragma once
// The names and name hashes of the 200 clip-muscle curve slots, built once
// by the animator's class initialisation (main thread, before any animator
// evaluates) and read-only afterwards.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
// First slot of each group; a group's slots follow in the order of its names.
constexpr int32_t kClipMuscleMotionSlot = 0;
constexpr int32_t kClipMuscleRootSlot = 7;
constexpr int32_t kClipMuscleGoalSlot = 14;
constexpr int32_t kClipMuscleMuscleSlot = 42;
constexpr int32_t kClipMuscleLeftHandSlot = 97;
constexpr int32_t kClipMuscleRightHandSlot = 117;
constexpr int32_t kClipMuscleTDoFSlot = 137;

struct MuscleIndexId
{
    uint32_t index;
    uint32_t id;
};

// Entry i is the name of slot i; empty until the tables are built.
extern dynamic_array<core::string> s_ClipMuscleNameArray;
// Sorted by id, ascending.
extern MuscleIndexId s_ClipMuscleIndexIDArray[kClipMuscleCurveSlotCount];

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b);

void InitializeMuscleClipTables();
// Frees the names; the ID records stay.
void CleanupMuscleClipTables();

} // namespace animation
} // namespace jorvel
