#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

std::vector<std::string> g_TestObjectLog;

TestObject::TestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestObject::~TestObject()
{
    g_TestObjectLog.push_back("destructor id " + std::to_string(GetInstanceID()));
}

void TestObject::MainThreadCleanup()
{
    g_TestObjectLog.push_back("cleanup id " + std::to_string(GetInstanceID()) +
                              (Object::IDToPointer(GetInstanceID()) == this ? " mapped" : " unmapped"));
}

void TestObject::Reset()
{
    g_TestObjectLog.push_back("reset");
}

void TestObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    g_TestObjectLog.push_back("awake " + std::to_string(GetInstanceID()) + " mode " + std::to_string(mode));
}

void TestObject::CheckConsistency()
{
    g_TestObjectLog.push_back("check " + std::to_string(GetInstanceID()));
}

DerivedTestObject::DerivedTestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

DerivedTestObject::~DerivedTestObject()
{
}

OtherTestObject::OtherTestObject(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

OtherTestObject::~OtherTestObject()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestObject, 90001, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(DerivedTestObject, 90002, "", kNoClassCallbacks)
VORLA_IMPLEMENT_REGISTER_CLASS(OtherTestObject, 90003, "", kNoClassCallbacks)

void RegisterObjectModelTestClasses();

namespace
{
// The engine classes of this library, as the start-up list registers them.
void RegisterObjectModelClasses()
{
    RegisterClass_EditorExtension();
}
} // namespace

void ResetMessageCallbacks()
{
    MessageHandler::Get().Cleanup();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    MessageHandler::Get().ResolveCallbacks();
}

namespace
{
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterBuiltinTypes();
        RegisterObjectModelClasses();
        RegisterClass_TestObject();
        RegisterClass_DerivedTestObject();
        RegisterClass_OtherTestObject();
        RegisterObjectModelTestClasses();
        TypeManager::Get().InitializeAllTypes();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
    }
    void TearDown() override
    {
        TypeManager::Get().CleanupAllTypes();
        MessageHandler::Get().Cleanup();
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace
