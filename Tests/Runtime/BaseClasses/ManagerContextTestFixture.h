#pragma once
// The read manager, a persistent manager and the manager context's class
// slots for tests that load managers; at the end every manager left in the
// context is destroyed and both managers are cleaned up.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <gtest/gtest.h>

class ManagerContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        ManagerContextInitializeClasses();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
        {
            if (Object* manager = GetManagerPtrFromContext(slot))
                DestroySingleObject(manager);
        }
        CleanupPersistentManager();
        CleanupAsyncReadManager();
    }
};
