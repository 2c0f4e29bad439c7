#include "Runtime/BaseClasses/NamedObject.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

TEST(NamedObject, SettingTheSameNameKeepsTheSharedString)
{
    NamedObject* asset = static_cast<NamedObject*>(NewStandIn(TypeOf<Texture2D>()));
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("A texture of the meter screen");
    const char* first = asset->GetName();
    EXPECT_STREQ(first, "A texture of the meter screen");
    asset->SetName("A texture of the meter screen");
    EXPECT_EQ(asset->GetName(), first);
    asset->SetName("Another name");
    EXPECT_STREQ(asset->GetName(), "Another name");
    DestroySingleObject(asset);
}

TEST(NamedObject, IsAbstractWithItsPersistentID)
{
    EXPECT_TRUE(TypeOf<NamedObject>()->IsAbstract());
    EXPECT_EQ(TypeOf<NamedObject>()->GetPersistentTypeID(), 130);
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), TypeOf<NamedObject>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_TRUE(TypeOf<Texture2D>()->IsDerivedFrom<NamedObject>());
    // Classes other than game objects, components and named objects have no name.
    TestObject* plain = NewTestObject<TestObject>();
    EXPECT_STREQ(plain->GetName(), "");
    DestroySingleObject(plain);
}
