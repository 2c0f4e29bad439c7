#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <string>
#include <vector>

namespace
{
class GameObjectUtilityTest : public TransformTest
{
protected:
    GameObject& Create(const char* name)
    {
        GameObject& go = CreateGameObject(name, nullptr);
        m_Objects.push_back(&go);
        return go;
    }
    static std::vector<std::string> ComponentClasses(GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(go.GetComponentPtrAtIndex(i)->GetClassName());
        return names;
    }
};

TEST_F(GameObjectUtilityTest, RequiredComponentsComeFirst)
{
    GameObject& go = Create("box");
    core::string error;
    Vorla::Component* collider = AddComponent(go, TypeOf<BoxCollider>(), &error);
    ASSERT_NE(collider, nullptr) << error.c_str();
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ComponentClasses(go), (std::vector<std::string>{"Transform", "BoxCollider"}));
    EXPECT_NE(AddComponent(go, TypeOf<BoxCollider>(), &error), nullptr);
    EXPECT_EQ(go.GetComponentCount(), 3);
}

TEST_F(GameObjectUtilityTest, RefusalsLeaveTheGameObjectUnchanged)
{
    GameObject& go = Create("body");
    core::string error;
    ASSERT_NE(AddComponent(go, TypeOf<Rigidbody>(), &error), nullptr);
    ASSERT_NE(AddComponent(go, TypeOf<BoxCollider>(), &error), nullptr);

    struct Case
    {
        const Vorla::Type* type;
        const char* text;
    };
    const Case cases[] = {
        {TypeOf<Rigidbody>(), "Can't add component 'Rigidbody' to body because such a component is already added to the "
                              "game object!"},
        {TypeOf<Rigidbody2D>(), "Can't add component 'Rigidbody2D' to body because it conflicts with the existing "
                                "'Rigidbody' derived component!"},
        {TypeOf<GameObject>(), "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AddComponent(go, c.type, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), c.text);
    }
    EXPECT_EQ(go.GetComponentCount(), 3);

    GameObject& empty = Create("empty");
    EXPECT_EQ(AddComponent(empty, TypeOf<Collider>(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Cannot add component of type 'Collider' because it is abstract. Add component "
                                          "of type that is derived from 'Collider' instead.");
    EXPECT_EQ(empty.GetComponentCount(), 0);

    GameObject& flat = Create("flat");
    ASSERT_NE(AddComponent(flat, TypeOf<Rigidbody2D>(), &error), nullptr);
    EXPECT_EQ(AddComponent(flat, TypeOf<BoxCollider>(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()),
              "Can't add component 'BoxCollider' to flat because it conflicts with the existing 'Rigidbody2D' derived "
              "component!");
}

TEST_F(GameObjectUtilityTest, RefusalsOfTheGameObjectsStateAndOfAnAbstractRequirement)
{
    core::string error;
    // A requirement with only concrete alternatives names them.
    GameObject& filtered = Create("filtered");
    EXPECT_EQ(AddComponent(filtered, TypeOf<AudioLowPassFilter>(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Adding component failed. Add required component of type 'AudioListener' or "
                                          "'AudioSource' to the game object 'filtered' first.");
    EXPECT_EQ(filtered.GetComponentCount(), 0);
    ASSERT_NE(AddComponent(filtered, TypeOf<AudioSource>(), &error), nullptr);
    EXPECT_NE(AddComponent(filtered, TypeOf<AudioLowPassFilter>(), &error), nullptr) << error.c_str();

    GameObject& generated = Create("generated");
    generated.SetIsPersistent(true);
    generated.SetHideFlags(Object::kNotEditable);
    EXPECT_EQ(AddComponent(generated, TypeOf<Light>(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component 'Light' to generated because the game object is a "
                                          "generated prefab and can only be modified through an AssetPostprocessor.");
    generated.SetHideFlags(Object::kHideFlagsNone);
    generated.SetIsPersistent(false);

    GameObject& going = Create("going");
    going.WillDestroyGameObject();
    EXPECT_EQ(AddComponent(going, TypeOf<Light>(), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component to object that is being destroyed.");
    EXPECT_EQ(AddComponent(going, "Light", &error), nullptr);
    EXPECT_EQ(going.GetComponentCount(), 0);
}

TEST_F(GameObjectUtilityTest, AddByNameAndCreationLogsFailures)
{
    GameObject& go = Create("Main");
    core::string error;
    Vorla::Component* light = AddComponent(go, "VorlaEngine.Light", &error);
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetClassName(), "Light");
    EXPECT_EQ(AddComponent(go, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponent(go, "GameObject", &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Can't add component because 'GameObject' is not derived from Component.");

    LogCapture log;
    GameObject& made = CreateGameObject("made", "Camera", "Missing", "Light", nullptr);
    m_Objects.push_back(&made);
    EXPECT_TRUE(made.IsActive());
    EXPECT_EQ(ComponentClasses(made), (std::vector<std::string>{"Transform", "Camera", "Light"}));
    EXPECT_EQ(log.Count("Can't add component because class 'Missing' doesn't exist!"), 1u);
    EXPECT_EQ(VorlaObjectToString(made.GetComponentPtrAtIndex(1)), core::string("made (VorlaEngine.Camera)"));
    EXPECT_EQ(VorlaObjectToString(nullptr), core::string("null"));
}

TEST_F(GameObjectUtilityTest, HierarchyPaths)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* leaf = Make("Leaf", child);
    EXPECT_EQ(GetSceneHierarchyPath(leaf), core::string("Root/Child/Leaf"));
    EXPECT_EQ(GetSceneHierarchyPath(&leaf->GetGameObject()), core::string("Root/Child/Leaf"));
    EXPECT_EQ(GetSceneHierarchyPathDescriptive(child), core::string("Scene hierarchy path \"Root/Child\""));
    OtherTestObject* asset = NewTestObject<OtherTestObject>();
    EXPECT_EQ(GetSceneHierarchyPath(asset), core::string());
    EXPECT_EQ(GetSceneHierarchyPathDescriptive(asset), core::string());
    DestroySingleObject(asset);
}
TEST_F(GameObjectUtilityTest, ComponentsInChildrenAndAncestors)
{
    Transform* root = Make("root", nullptr, {TypeOf<Camera>()});
    Transform* a = Make("a", root, {TypeOf<Light>()}, false);
    Transform* a1 = Make("a1", a, {TypeOf<Light>()});
    Transform* b = Make("b", root, {TypeOf<Light>(), TypeOf<Camera>()});
    auto owners = [](const dynamic_array<Vorla::Component*>& components) {
        std::vector<std::string> names;
        for (Vorla::Component* c : components)
            names.push_back(std::string(c->GetGameObject().GetName()) + "." + c->GetClassName());
        return names;
    };

    dynamic_array<Vorla::Component*> found(kMemTempAlloc);
    GetComponentsInChildren(root->GetGameObject(), false, TypeOf<Light>(), found);
    EXPECT_EQ(owners(found), (std::vector<std::string>{"b.Light"}));
    found.clear();
    GetComponentsInChildren(root->GetGameObject(), true, TypeOf<Light>(), found);
    EXPECT_EQ(owners(found), (std::vector<std::string>{"a.Light", "a1.Light", "b.Light"}));
    // Appends; derived types count.
    GetComponentsInChildren(b->GetGameObject(), false, TypeOf<Behaviour>(), found);
    EXPECT_EQ(owners(found), (std::vector<std::string>{"a.Light", "a1.Light", "b.Light", "b.Light", "b.Camera"}));

    EXPECT_EQ(FindAncestorComponentImpl(a1->GetGameObject(), TypeOf<Camera>()),
              root->GetGameObject().QueryComponentByType(TypeOf<Camera>()));
    EXPECT_EQ(FindAncestorComponentImpl(b->GetGameObject(), TypeOf<Camera>()),
              b->GetGameObject().QueryComponentByType(TypeOf<Camera>()));
    EXPECT_EQ(FindAncestorComponentImpl(a1->GetGameObject(), TypeOf<Rigidbody>()), nullptr);
}

TEST_F(GameObjectUtilityTest, MainCameraIsTheFirstCameraOnAnActiveMainCameraTaggedObject)
{
    Transform* plain = Make("plain", nullptr, {TypeOf<Camera>()});
    Transform* tagged = Make("tagged", nullptr, {TypeOf<Light>(), TypeOf<Camera>()});
    Transform* hidden = Make("hidden", nullptr, {TypeOf<Camera>()}, false);
    EXPECT_EQ(FindMainCamera(), nullptr);
    hidden->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), nullptr);
    tagged->GetGameObject().SetTag(kPlayerTag);
    EXPECT_EQ(FindMainCamera(), nullptr);
    tagged->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), tagged->GetGameObject().QueryComponentByType(TypeOf<Camera>()));
    (void)plain;
}
} // namespace
