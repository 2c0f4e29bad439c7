#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <cstring>

// The messages of modules that are not part of the build are registered and
// numbered like every other.
TEST(ModuleRegistrationStubs, MessagesOfAbsentModulesAreRegistered)
{
    // Clean up only what this test started: later tests of the same process
    // rely on a start-up an earlier one ran.
    const RuntimeInitializeTable& table = RegisterRuntimeInitializeAndCleanup::GetTable();
    bool startedBefore = false;
    for (int32_t i = 0; i < table.count; ++i)
        startedBefore = startedBefore || table.entries[i].initialized;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    MessageIdentifier::CheckIntegrity();
    struct Expected
    {
        const char* name;
        uint32_t options;
        const char* parameterType;
    };
    const Expected expected[] = {
        {"OnCollisionEnter2D", 9, "Collision2D"},   {"OnCollisionExit2D", 9, "Collision2D"},
        {"OnCollisionStay2D", 9, "Collision2D"},    {"OnTriggerEnter2D", 1, nullptr},
        {"OnTriggerExit2D", 1, nullptr},            {"OnTriggerStay2D", 1, nullptr},
        {"OnJointBreak2D", 1, nullptr},             {"OnCompositeColliderAdded", 0, nullptr},
        {"OnCompositeColliderRemoved", 0, nullptr}, {"OnTilemapChanged", 0, nullptr},
        {"kOnTilemapTilePreChange", 0, nullptr},    {"kOnTilemapTileChanged", 0, nullptr},
    };
    const dynamic_array<MessageIdentifier*>& registered = MessageIdentifier::GetRegisteredMessages();
    EXPECT_EQ(registered.size(), 71u);
    for (const Expected& e : expected)
    {
        const MessageIdentifier* found = nullptr;
        for (const MessageIdentifier* m : registered)
        {
            if (std::strcmp(m->messageName, e.name) == 0)
                found = m;
        }
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->options, e.options) << e.name;
        EXPECT_NE(found->parameterType, nullptr) << e.name;
        EXPECT_GE(found->messageID, 0) << e.name;
    }
    if (!startedBefore)
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
}
