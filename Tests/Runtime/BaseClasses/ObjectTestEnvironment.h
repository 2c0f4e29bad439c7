#pragma once
// Test classes and the start-up that every object-model test relies on: the
// runtime start-up table, the engine classes and these classes registered and
// numbered, messages numbered and resolved.

#include "Runtime/BaseClasses/BaseObject.h"

#include <string>
#include <vector>

// Everything the test objects do, in order.
extern std::vector<std::string> g_TestObjectLog;

class TestObject : public Object
{
    VORLA_DECLARE_OBJECT(TestObject, Object)
public:
    void MainThreadCleanup() override;
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
};

class DerivedTestObject : public TestObject
{
    VORLA_DECLARE_OBJECT(DerivedTestObject, TestObject)
};

class OtherTestObject : public Object
{
    VORLA_DECLARE_OBJECT(OtherTestObject, Object)
};

// Produces an object of T from code, like the engine does.
template<class T>
T* NewTestObject(MemLabelId label = kMemBaseObject)
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, label, kCreateObjectDefault));
}

// Re-runs the message resolution after a test registered callbacks.
void ResetMessageCallbacks();
