#pragma once
// The one simulation scene and the process-wide kit handles behind it. The
// physics manager's class initialisation sets them and its clean-up clears
// them; every physics operation tests the kit object and does nothing while
// it is null. Main thread, except the pair filter below.

#include <cstdint>

namespace physx
{
class PxFoundation;
class PxPhysics;
class PxCooking;
class PxScene;
class PxMaterial;
} // namespace physx

extern physx::PxFoundation* gFoundation;
extern physx::PxPhysics* gPhysicsSDK;
extern physx::PxCooking* gCooking;
extern physx::PxScene* gPhysicsScene;

// The kit scene, null while the kit is absent.
physx::PxScene* GetDynamicsScene();

// Transform-change systems of colliders (scale; position and rotation),
// bodies (any change; changes made by animation) and the collider hierarchy
// system; -1 while no scene exists.
extern int gColliderChangeHandle_S;
extern int gColliderChangeHandle_TR;
extern int gBodyChangeHandle;
extern int gBodyPhysicsAnimationHandle;
extern int gColliderHierarchyChangeHandle;

// The four words of a shape's simulation filter data: word 0 the game
// object's layer in bits 0-7 and extra pair flags from bit 8; words 1 and 3
// the low and high halves of the owning collider's address; word 2 flag bits.
enum ShapeFilterBits : uint32_t
{
    kFilterLayerMask = 0xFF,
    kFilterPairFlagsShift = 8,
    // Word 2: the collider's collisions are switched off.
    kFilterCollisionsDisabled = 0x10,
};

// Kit filter flags and pair flags the pair filter answers with.
enum SimulationFilterAnswer : uint32_t
{
    kFilterDefault = 0,
    kFilterSuppress = 2,
    kPairTriggerDefault = 0x414,
    kPairContactDefault = 0x401,
    kPairContinuousContact = 0x801,
};
// The trigger bit of a shape's filter object attributes.
constexpr uint32_t kFilterObjectTrigger = 0x20;

struct ShapeFilterData
{
    uint32_t word0, word1, word2, word3;
};

// The pair filter of the scene for one candidate shape pair: the filter
// flags to return, with pairFlags filled unless the pair is suppressed.
// Runs on the kit's workers during a step: reads only the layer matrix and
// the colliders' ignore lists.
uint32_t SimulationFilter(uint32_t attributes0, const ShapeFilterData& data0, uint32_t attributes1,
                          const ShapeFilterData& data1, uint32_t& pairFlags);
