#pragma once
// The one simulation scene, the process-wide kit handles behind it and the
// adapters that route kit memory, messages and tasks into the engine. The
// physics manager's class initialisation sets the handles and its clean-up
// clears them; every physics operation tests the kit object and does nothing
// while it is null. Main thread, except where said.

#include "Platform/Physics/PxFoundation.h"
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Platform/Physics/PxTask.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include <cstdint>

extern physx::PxFoundation* gFoundation;
extern physx::PxPhysics* gPhysicsSDK;
extern physx::PxCooking* gCooking;
extern physx::PxScene* gPhysicsScene;

// The kit scene, null while the kit is absent.
physx::PxScene* GetDynamicsScene();

// Transform-change systems of colliders (scale; position and rotation),
// bodies (any change; changes made by animation) and the collider hierarchy
// system; invalid (-1) while no scene exists.
extern TransformChangeSystemHandle gColliderChangeHandle_S;
extern TransformChangeSystemHandle gColliderChangeHandle_TR;
extern TransformChangeSystemHandle gBodyChangeHandle;
extern TransformChangeSystemHandle gBodyPhysicsAnimationHandle;
extern TransformHierarchyChangeSystemHandle gColliderHierarchyChangeHandle;

// A shape's simulation filter data: word 0 the game object's layer in bits
// 0-7 and extra pair flags from bit 8; words 1 and 3 the low and high halves
// of the owning collider's address; word 2 flag bits.
enum ShapeFilterBits : uint32_t
{
    kFilterLayerMask = 0xFF,
    kFilterPairFlagsShift = 8,
    // Word 2: the collider's collisions are switched off.
    kFilterCollisionsDisabled = 0x10,
    // Word 2 bits that take part in the continuous-detection test.
    kFilterContinuousMask = 0x3FF3,
};

// The scene's pair filter for one candidate shape pair. Suppresses the pair
// (eSUPPRESS, pair flags untouched) or fills the pair flags and answers
// eDEFAULT. Runs on the kit's workers during a step: reads only the layer
// matrix and the colliders' ignore lists.
physx::PxFilterFlags _SimulationFilterShader(physx::PxFilterObjectAttributes attributes0,
                                             physx::PxFilterData filterData0,
                                             physx::PxFilterObjectAttributes attributes1,
                                             physx::PxFilterData filterData1, physx::PxPairFlags& pairFlags,
                                             const void* constantBlock, physx::PxU32 constantBlockSize);

// Kit memory: 16-byte aligned blocks under the physics label. Any thread.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Kit messages, prefixed "[Physics.PhysX] " and cut to the formatting
// buffer. Debug and performance warnings are dropped. Any thread.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Kit tasks as engine jobs: each submitted task runs and is released on a
// job worker; nothing waits for it here. Any thread.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    // The job workers plus the main thread, which helps during a step.
    physx::PxU32 getWorkerCount() const override;
};

extern NovodexAllocator gAllocator;
extern ErrorStream gErrorStream;
extern PhysxJobDispatcher gCpuDispatcher;

// The kit's version word; the kit refuses any other.
constexpr uint32_t kPhysicsKitVersion = 0x03030300;
