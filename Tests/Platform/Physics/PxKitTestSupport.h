// A kit foundation, physics object and one material for tests that build a
// scene of their own; the scene goes with them at tear-down.
#pragma once

#include "Platform/Physics/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace PxKitTests
{
struct PlainAllocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

struct QuietErrors : physx::PxErrorCallback
{
    void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
};

class KitSceneTest : public ::testing::Test
{
protected:
    // Derived set-ups call this first, then fill in a scene description.
    void SetUp() override
    {
        foundation = physx::PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        if (foundation == nullptr)
            return;
        physics = physx::PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }
    void TearDown() override
    {
        scene->release();
        physics->release();
        foundation->release();
    }

    PlainAllocator allocator;
    QuietErrors errors;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
    physx::PxMaterial* material = nullptr;
    physx::PxScene* scene = nullptr;
};
} // namespace PxKitTests
