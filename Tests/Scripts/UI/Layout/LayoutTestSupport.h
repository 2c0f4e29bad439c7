#pragma once
// What the layout component tests share: UI objects with rect transforms
// made and destroyed per test, the components added by class name, rect
// sizes set and read back, and the layout queue's roots.

#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace UITests
{
struct LayoutFixture : ::testing::Test
{
    std::vector<GameObject*> objects;

    void SetUp() override;
    void TearDown() override;
    // One pass of the rebuild scheduler.
    static void Pass();
    GameObject& Object(const char* name, GameObject* parent = nullptr);
    DravikObject* AddUI(GameObject& go, const char* className);
    UIScripts::HorizontalOrVerticalLayoutGroupScript* AddGroup(GameObject& go, const char* className);
    UIScripts::LayoutElementScript* AddElement(GameObject& go);
    static std::vector<VorlaEngineScripts::RectTransformScript*> QueuedRoots();
};

// A managed member of the target's class or its bases, exception caught.
Outcome CallOn(void* target, const char* name, std::vector<void*> arguments = {});
void SetSize(GameObject& go, VorlaEngineScripts::Vector2Script size);
void SetPadding(UIScripts::LayoutGroupScript* group, int32_t left, int32_t right, int32_t top, int32_t bottom);
// The child's edges measured from its parent's left and top edges.
float LeftInParent(GameObject& child);
float TopInParent(GameObject& child);
// Registers an element that sets the group's spacing from inside the next layout pass.
void SetSpacingDuringLayout(UIScripts::HorizontalOrVerticalLayoutGroupScript* group, float spacing);
} // namespace UITests
