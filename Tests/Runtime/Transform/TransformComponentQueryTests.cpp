/*
 * Checks that a transform's remembered answer to "which component has exactly this type" matches a
 * plain walk over the game object's component list after every kind of change to that list. A
 * table of steps alters one game object bit by bit, and after each step the cached query is
 * compared with the walk for two types. The steps build on each other through shared pointers, so
 * their order matters.
 */
#include "Tests/Runtime/Transform/TransformTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The first listed component of exactly the type, read off the list entry by entry.
Vorla::Component* FirstOfExactType(const Transform& t, const Vorla::Type* type)
{
    // A transform without a game object has no list, so the expected answer is null; the step that
    // detaches the transform relies on this.
    const GameObject* go = t.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        // Comparing the type index for equality leaves derived classes out, unlike an "is a" test.
        if (go->GetComponentTypeIndexAtIndex(i) == type->GetRuntimeTypeIndex())
            return go->GetComponentPtrAtIndex(i);
    }
    return nullptr;
}

class TransformComponentQueryTest : public TransformTest
{
protected:
    // Components taken off the list go while their game object still exists.
    void TearDown() override
    {
        for (Vorla::Component* c : m_Unlisted)
            DestroySingleObject(c);
        TransformTest::TearDown();
    }
    // The game object no longer lists these components, so the test has to destroy them itself.
    std::vector<Vorla::Component*> m_Unlisted;
};
} // namespace

// After every kind of change to the list, the remembered answer is the list's
// answer again, for the type asked before and for another one asked in between.
TEST_F(TransformComponentQueryTest, TheRememberedAnswerFollowsEveryChangeOfTheList)
{
    Transform* t = Make("Holder");
    GameObject& go = t->GetGameObject();
    // Filled in by the steps as they run and read by later ones, so a step cannot be moved ahead
    // of the one that creates its component.
    TestComponent* a = nullptr;
    TestComponent* b = nullptr;
    TestComponent* c = nullptr;
    const struct Step
    {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"nothing of the type", [] {}},
        {"a derived class does not count",
         [&] { go.AddComponentInternal(NewTestObject<OtherTestComponent>()); }},
        {"a component added", [&] { go.AddComponentInternal(a = NewTestObject<TestComponent>()); }},
        {"a second one added behind", [&] { go.AddComponentInternal(b = NewTestObject<TestComponent>()); }},
        {"the first one removed",
         [&] {
             go.RemoveComponentAtIndex(go.GetComponentIndex(a));
             m_Unlisted.push_back(a);
         }},
        {"one put in front through the list",
         [&] {
             GameObject::ComponentPair pair;
             pair.SetComponentPtr(c = NewTestObject<TestComponent>());
             GameObject::Container& list = go.GetComponentContainerInternal();
             list.insert(list.begin() + go.GetComponentIndex(b), pair);
         }},
        {"an entry pointed at another component in place",
         [&] {
             TestComponent* d = NewTestObject<TestComponent>();
             // The list keeps its length and order here and only the pointer in one entry changes,
             // so a remembered answer checked by count or position alone would go stale.
             go.GetComponentContainerInternal()[size_t(go.GetComponentIndex(c))].SetComponentPtr(d);
             m_Unlisted.push_back(c);
         }},
        {"the transform taken off its game object", [&] { t->SetGameObjectInternal(nullptr); }},
        {"and put back", [&] { t->SetGameObjectInternal(&go); }},
        {"every entry of the type erased through the list",
         [&] {
             GameObject::Container& list = go.GetComponentContainerInternal();
             for (size_t i = 0; i < list.size();)
             {
                 if (list[i].GetTypeIndex() == TypeOf<TestComponent>()->GetRuntimeTypeIndex())
                 {
                     m_Unlisted.push_back(list[i].GetComponentPtr());
                     // Erasing shifts the next entry into position i, so i advances only when
                     // nothing was erased.
                     list.erase(list.begin() + i);
                 }
                 else
                     ++i;
             }
         }},
    };
    const Vorla::Type* types[] = {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>()};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Remembered before the change.
        t->QueryComponentByExactTypeCached(types[0]);
        step.change();
        for (const Vorla::Type* type : types)
        {
            const Vorla::Component* expected = FirstOfExactType(*t, type);
            EXPECT_EQ(t->QueryComponentByExactTypeCached(type), expected) << type->GetName();
            // Holds for a null answer too: in the first step neither type is present, and "none"
            // still has to count as remembered.
            EXPECT_TRUE(t->HasCurrentExactTypeAnswer(type));
            EXPECT_EQ(t->QueryComponentByExactTypeCached(type), expected) << type->GetName() << ", asked again";
        }
        // Only one type is remembered at a time. The loop asked for types[1] last, which replaced
        // the answer for types[0].
        EXPECT_FALSE(t->HasCurrentExactTypeAnswer(types[0]));
    }
}
