/*
 * Registers class descriptions with a fresh TypeManager and checks what the registry makes of
 * them: numbering, ancestry, lookups, stubs, callbacks and attribute sets. Classes are numbered
 * depth first, so a class and its descendants fill one unbroken run of indexes, and ancestry
 * becomes a range check. The order of work matters: register the records, call InitializeAllTypes,
 * then ask about indexes or run callbacks. Records that skip registration, such as stubs and
 * default-built ones, must stay outside the tree.
 */
#include "Runtime/BaseClasses/TypeManager.h"

#include "Tests/Support/LogCapture.h"
#include "Tests/Runtime/BaseClasses/TypeRegistryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The engine's class tree: names, namespaces, persistent IDs, bases and
// abstract flags, listed so that every base comes before its classes.
const ClassDescription kEngineClasses[] = {
    {"Object", "", 0, nullptr, true},
    {"EditorExtension", "", 18, "Object", true},
    {"Component", "Vorla", 2, "EditorExtension", false},
    {"Behaviour", "", 8, "Component", true},
    {"Animator", "", 95, "Behaviour", false},
    {"AudioBehaviour", "", 180, "Behaviour", true},
    {"AudioListener", "", 81, "AudioBehaviour", false},
    {"AudioSource", "", 82, "AudioBehaviour", false},
    {"Camera", "", 20, "Behaviour", false},
    {"Canvas", "UI", 223, "Behaviour", false},
    {"CanvasGroup", "UI", 225, "Behaviour", false},
    {"FlareLayer", "", 124, "Behaviour", false},
    {"GUIElement", "", 133, "Behaviour", true},
    {"GUILayer", "", 92, "Behaviour", false},
    {"MonoBehaviour", "", 114, "Behaviour", false},
    {"CanvasRenderer", "UI", 222, "Component", false},
    {"Collider", "", 56, "Component", true},
    {"BoxCollider", "", 65, "Collider", false},
    {"MeshFilter", "", 33, "Component", false},
    {"Renderer", "", 25, "Component", true},
    {"MeshRenderer", "", 23, "Renderer", false},
    {"Rigidbody", "", 54, "Component", false},
    {"Transform", "", 4, "Component", false},
    {"RectTransform", "UI", 224, "Transform", false},
    {"GameObject", "", 1, "EditorExtension", false},
    {"NamedObject", "", 130, "EditorExtension", true},
    {"Font", "TextRendering", 128, "NamedObject", false},
    {"LightProbes", "", 258, "NamedObject", false},
    {"Material", "", 21, "NamedObject", false},
    {"Mesh", "", 43, "NamedObject", false},
    {"PreloadData", "", 150, "NamedObject", false},
    {"SampleClip", "", 271, "NamedObject", false},
    {"AudioClip", "", 83, "SampleClip", false},
    {"Shader", "", 48, "NamedObject", false},
    {"Sprite", "", 213, "NamedObject", false},
    {"TextAsset", "", 49, "NamedObject", false},
    {"CGProgram", "", 109, "TextAsset", false},
    {"MonoScript", "", 115, "TextAsset", false},
    {"Texture", "", 27, "NamedObject", true},
    {"BaseVideoTexture", "", 237, "Texture", true},
    {"WebCamTexture", "", 158, "BaseVideoTexture", false},
    {"LowerResBlitTexture", "", 1480428607, "Texture", false},
    {"RenderTexture", "", 84, "Texture", false},
    {"Texture2D", "", 28, "Texture", false},
    {"Cubemap", "", 89, "Texture2D", false},
    {"Texture2DArray", "", 187, "Texture", false},
    {"Texture3D", "", 117, "Texture", false},
    {"GameManager", "", 9, "Object", true},
    {"GlobalGameManager", "", 6, "GameManager", true},
    {"AudioManager", "", 11, "GlobalGameManager", false},
    {"BuildSettings", "", 141, "GlobalGameManager", false},
    {"CloudWebServicesManager", "", 301, "GlobalGameManager", false},
    {"DelayedCallManager", "", 98, "GlobalGameManager", false},
    {"GraphicsSettings", "", 30, "GlobalGameManager", false},
    {"InputManager", "", 13, "GlobalGameManager", false},
    {"MasterServerInterface", "", 155, "GlobalGameManager", false},
    {"MonoManager", "", 116, "GlobalGameManager", false},
    {"NetworkManager", "", 149, "GlobalGameManager", false},
    {"PerformanceReportingManager", "", 305, "GlobalGameManager", false},
    {"PhysicsManager", "", 55, "GlobalGameManager", false},
    {"PlayerSettings", "", 129, "GlobalGameManager", false},
    {"QualitySettings", "", 47, "GlobalGameManager", false},
    {"ResourceManager", "", 147, "GlobalGameManager", false},
    {"RuntimeInitializeOnLoadManager", "", 300, "GlobalGameManager", false},
    {"ScriptMapper", "", 94, "GlobalGameManager", false},
    {"TagManager", "", 78, "GlobalGameManager", false},
    {"TimeManager", "", 5, "GlobalGameManager", false},
    {"VorlaAnalyticsManager", "", 303, "GlobalGameManager", false},
    {"VorlaConnectSettings", "", 310, "GlobalGameManager", false},
    {"LevelGameManager", "", 3, "GameManager", true},
    {"LightmapSettings", "", 157, "LevelGameManager", false},
    {"RenderSettings", "", 104, "LevelGameManager", false},
};

// The position in this list sets the persistent ID, 100000 plus the index, so "void" at 11 is
// 100011, a number the lookup test spells out. The list's length, 12, is also written into the
// loop that registers it and is part of the expected type count, 72 + 12 = 84.
const char* const kNonObjectTypes[] = {"int", "bool", "float", "MonoObject", "Collision", "Vector3f",
                                       "RootMotionData", "Collision2D", "AudioMixerLiveUpdateFloat",
                                       "AudioMixerLiveUpdateBool", "Polygon2D", "void"};

// Gives a test an empty registry; the test calls RegisterEngineClasses for the full tree or
// registers a small one of its own.
class TypeRegistryTest : public ::testing::Test
{
protected:
    // Registers the tree in reverse so that numbering cannot lean on the
    // order of registration (bases are still found by name).
    void RegisterEngineClasses()
    {
        // Goes from the front of the table to the back. Register finds a base among the records
        // made so far and reports a test failure if it is missing, so a base has to be registered
        // before its classes.
        for (const ClassDescription& c : kEngineClasses)
            m_Registry.Register(c);
        for (int32_t i = 0; i < 12; ++i)
        {
            ClassDescription d{kNonObjectTypes[i], "", 100000 + i, nullptr, false};
            m_Registry.Manager().RegisterNonObjectType(d.persistentTypeID, m_Registry.NewRecord(), d.name, "");
        }
        // Comes after both loops so that the numbering takes in the classes and the non-object
        // roots together.
        m_Registry.Manager().InitializeAllTypes();
    }

    const Vorla::Type* Named(const char* name) { return Vorla::Type::FindTypeByName(name); }

    ScopedTypeRegistry m_Registry;
};
} // namespace

TEST_F(TypeRegistryTest, EngineTreeIsNumberedDepthFirstWithSiblingsByName)
{
    RegisterEngineClasses();

    // The index of a class is that of its parent, plus one, plus the sizes of the sibling subtrees
    // before it. Component starts at 2 and its subtree has 22 classes, so GameObject follows at
    // 24. NamedObject takes 25 with another 22, which puts GameManager at 47.
    EXPECT_EQ(Named("Object")->GetRuntimeTypeIndex(), 0u);
    EXPECT_EQ(Named("EditorExtension")->GetRuntimeTypeIndex(), 1u);
    EXPECT_EQ(Named("Component")->GetRuntimeTypeIndex(), 2u);
    EXPECT_EQ(Named("GameObject")->GetRuntimeTypeIndex(), 24u);
    EXPECT_EQ(Named("GameManager")->GetRuntimeTypeIndex(), 47u);
    EXPECT_EQ(Named("Object")->GetDescendantCount(), 72u);
    EXPECT_EQ(Vorla::Type::GetTypeCount(), 84u);

    // An independent check of the pre-order: walk the tree by base pointers,
    // children sorted by name, and compare index and subtree size.
    std::vector<const Vorla::Type*> preorder;
    // Rebuilds the order without using the indexes: Visit appends a class, then its children, and
    // returns the size of the subtree.
    struct Walker
    {
        std::vector<const Vorla::Type*>& out;
        uint32_t Visit(const Vorla::Type* t)
        {
            out.push_back(t);
            std::vector<const Vorla::Type*> children;
            for (const ClassDescription& c : kEngineClasses)
            {
                const Vorla::Type* child = Vorla::Type::FindTypeByName(c.name);
                if (child->GetBaseClass() == t)
                    children.push_back(child);
            }
            // Compares bytes with strcmp, so a name that is the start of another comes first:
            // "Texture2D" before "Texture2DArray".
            std::sort(children.begin(), children.end(),
                      [](const Vorla::Type* a, const Vorla::Type* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
            // Starts at 1 because GetDescendantCount counts the class itself: a leaf has 1, and
            // Texture has 1 + 2 + 1 + 1 + 2 + 1 + 1 = 9.
            uint32_t size = 1;
            for (const Vorla::Type* child : children)
                size += Visit(child);
            EXPECT_EQ(t->GetDescendantCount(), size) << t->GetName();
            return size;
        }
    } walker{preorder};
    walker.Visit(Named("Object"));
    // All 72 classes must be reachable from Object; after a shorter walk the loop below would pass
    // without looking at the rest.
    ASSERT_EQ(preorder.size(), 72u);
    for (uint32_t i = 0; i < preorder.size(); ++i)
    {
        EXPECT_EQ(preorder[i]->GetRuntimeTypeIndex(), i) << preorder[i]->GetName();
        EXPECT_EQ(Vorla::Type::GetTypeByRuntimeTypeIndex(i), preorder[i]);
    }

    // The non-object roots follow, one index each.
    std::vector<uint32_t> rootIndices;
    for (const char* name : kNonObjectTypes)
    {
        const Vorla::Type* t = Named(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->GetDescendantCount(), 1u);
        EXPECT_EQ(t->GetSize(), 0);
        EXPECT_EQ(t->GetBaseClass(), nullptr);
        // The order among the roots is left open: the indexes are gathered and sorted, and
        // together they must fill 72 to 83 without a gap or a repeat.
        rootIndices.push_back(t->GetRuntimeTypeIndex());
    }
    std::sort(rootIndices.begin(), rootIndices.end());
    for (uint32_t i = 0; i < rootIndices.size(); ++i)
        EXPECT_EQ(rootIndices[i], 72u + i);
}

// A class derives from a base exactly when its index lies in the run that begins at the base and
// is GetDescendantCount long. Component covers 2 to 23: RectTransform at 23 is the last one
// inside, GameObject at 24 the first one outside.
TEST_F(TypeRegistryTest, DerivesFromIsTheIndexRangeTest)
{
    RegisterEngineClasses();
    struct Case
    {
        const char* type;
        const char* base;
        bool derived;
    };
    // Includes a class against itself, which counts as derived, a base against its own subclass,
    // classes in separate branches and a root outside Object's run.
    const Case cases[] = {
        {"RectTransform", "Transform", true}, {"RectTransform", "Component", true},
        {"Transform", "RectTransform", false}, {"Cubemap", "Texture", true},
        {"Cubemap", "NamedObject", true},       {"GameObject", "Component", false},
        {"Texture", "Texture", true},           {"TimeManager", "GameManager", true},
        {"TimeManager", "EditorExtension", false}, {"int", "Object", false},
        {"MonoBehaviour", "Behaviour", true},   {"Rigidbody", "Behaviour", false},
        {"RenderSettings", "GlobalGameManager", false},
    };
    for (const Case& c : cases)
    {
        const Vorla::Type* type = Named(c.type);
        const Vorla::Type* base = Named(c.base);
        EXPECT_EQ(type->IsDerivedFrom(base), c.derived) << c.type << " : " << c.base;
        EXPECT_EQ(RTTI::IsDerivedFromIndex(type->GetRuntimeTypeIndex(), *base), c.derived);
        EXPECT_EQ(base->IsBaseOf(type), c.derived);
    }
}

TEST_F(TypeRegistryTest, FindAllDerivedClasses)
{
    RegisterEngineClasses();
    auto names = [](const std::vector<const Vorla::Type*>& types) {
        std::vector<std::string> out;
        for (const Vorla::Type* t : types)
            out.push_back(t->GetName());
        return out;
    };

    std::vector<const Vorla::Type*> all;
    // The class itself comes first and the rest follow in index order, so WebCamTexture appears
    // right after its base BaseVideoTexture.
    Named("Texture")->FindAllDerivedClasses(all);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Texture", "BaseVideoTexture", "WebCamTexture",
                                                    "LowerResBlitTexture", "RenderTexture", "Texture2D", "Cubemap",
                                                    "Texture2DArray", "Texture3D"}));

    std::vector<const Vorla::Type*> concrete;
    // The filter drops abstract classes one by one, not whole subtrees: BaseVideoTexture goes,
    // WebCamTexture below it stays.
    Named("Texture")->FindAllDerivedClasses(concrete, Vorla::Type::kOnlyNonAbstract);
    EXPECT_EQ(names(concrete), (std::vector<std::string>{"WebCamTexture", "LowerResBlitTexture", "RenderTexture",
                                                         "Texture2D", "Cubemap", "Texture2DArray", "Texture3D"}));

    std::vector<const Vorla::Type*> leaf;
    Named("GameObject")->FindAllDerivedClasses(leaf);
    EXPECT_EQ(names(leaf), (std::vector<std::string>{"GameObject"}));

    std::vector<const Vorla::Type*> abstractLeaf;
    // GUIElement is abstract and has no subclasses, so nothing is left, not even the class itself.
    Named("GUIElement")->FindAllDerivedClasses(abstractLeaf, Vorla::Type::kOnlyNonAbstract);
    EXPECT_TRUE(abstractLeaf.empty());

    std::vector<const Vorla::Type*> objects;
    Named("Object")->FindAllDerivedClasses(objects, Vorla::Type::kOnlyNonAbstract);
    EXPECT_EQ(objects.size(), 72u - 13u); // thirteen abstract classes

    // A type outside the build finds nothing.
    std::vector<const Vorla::Type*> none;
    Vorla::Type unregistered;
    unregistered.FindAllDerivedClasses(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(TypeRegistryTest, LookupsByNameAndPersistentID)
{
    RegisterEngineClasses();
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(1), Named("GameObject"));
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(1480428607), Named("LowerResBlitTexture"));
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(100011), Named("void"));
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(12345), nullptr);

    EXPECT_EQ(Vorla::Type::FindTypeByName("gameobject"), nullptr);
    EXPECT_EQ(Vorla::Type::FindTypeByName("gameobject", Vorla::Type::kCaseInsensitive), Named("GameObject"));
    EXPECT_EQ(Vorla::Type::FindTypeByName("NoSuchClass", Vorla::Type::kCaseInsensitive), nullptr);
    EXPECT_STREQ(Named("Component")->GetNamespace(), "Vorla");
    EXPECT_STREQ(Named("Canvas")->GetNamespace(), "UI");
    // The fixture sets no module, so "Core" is what a registration without one reports.
    EXPECT_STREQ(Named("Font")->GetModule(), "Core");
}

TEST_F(TypeRegistryTest, ClassIDConflictIsLoggedOnceAndTheLaterClassWins)
{
    RegisterEngineClasses();
    // Opened after the tree is registered, so the lines counted are those of the clash alone.
    LogCapture log;
    // ID 4 already belongs to Transform. The lookup by ID moves to the newcomer, while the lookup
    // by name still finds both.
    Vorla::Type* intruder = m_Registry.Register({"Intruder", "", 4, "Component", false});
    const std::string text = log.Text();
    EXPECT_EQ(log.Count("ClassID 4 (Intruder) conflicts with that of another class (Transform). "
                                      "Please resolve the conflict."),
              1u);
    EXPECT_EQ(log.Count("conflicts"), 1u);
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(4), intruder);
    // Both names stay.
    EXPECT_NE(Vorla::Type::FindTypeByName("Transform"), nullptr);
    EXPECT_EQ(Vorla::Type::FindTypeByName("Intruder"), intruder);
}

TEST_F(TypeRegistryTest, UnregisteredRecordDerivesFromNothing)
{
    RegisterEngineClasses();
    // Not passed to the registry, so it has no valid index and must be outside every run, even
    // that of Object, which covers 0 to 71.
    Vorla::Type unregistered;
    EXPECT_STREQ(unregistered.GetName(), "[UNREGISTERED]");
    EXPECT_EQ(unregistered.GetPersistentTypeID(), -1);
    EXPECT_FALSE(unregistered.HasValidRuntimeTypeIndex());
    for (const ClassDescription& c : kEngineClasses)
    {
        EXPECT_FALSE(unregistered.IsDerivedFrom(Named(c.name))) << c.name;
        EXPECT_FALSE(Named(c.name)->IsDerivedFrom(&unregistered)) << c.name;
    }
}

TEST_F(TypeRegistryTest, StubsAreSharedPerIDAndOutsideTheTree)
{
    RegisterEngineClasses();
    const Vorla::Type* stub = Vorla::Type::GetDeserializationStubForPersistentTypeID(777);
    ASSERT_NE(stub, nullptr);
    // Asking again returns the same record, so stubs can be compared by pointer; another ID gets
    // another record.
    EXPECT_EQ(Vorla::Type::GetDeserializationStubForPersistentTypeID(777), stub);
    EXPECT_NE(Vorla::Type::GetDeserializationStubForPersistentTypeID(778), stub);
    EXPECT_STREQ(stub->GetName(), "[UNREGISTERED]");
    EXPECT_EQ(stub->GetPersistentTypeID(), 777);
    // A size of -1 sets a stub apart from the non-object types, whose size is 0.
    EXPECT_EQ(stub->GetSize(), -1);
    EXPECT_EQ(stub->GetBaseClass(), nullptr);
    EXPECT_FALSE(stub->IsAbstract());
    // Making a stub does not register it: the lookup by persistent ID still returns null.
    EXPECT_EQ(Vorla::Type::FindTypeByPersistentTypeID(777), nullptr);
    for (const ClassDescription& c : kEngineClasses)
    {
        EXPECT_FALSE(stub->IsDerivedFrom(Named(c.name))) << c.name;
        EXPECT_FALSE(Named(c.name)->IsDerivedFrom(stub)) << c.name;
    }

    // Threads asking at once for the same new ID get one record.
    std::atomic<const Vorla::Type*> results[4] = {};
    std::vector<std::thread> threads;
    // Here result refers to an element of the array, not to a loop copy, so a thread can write
    // through it after the iteration has ended. The threads are joined before the results are
    // read.
    for (auto& result : results)
        threads.emplace_back([&result] { result = Vorla::Type::GetDeserializationStubForPersistentTypeID(9999); });
    for (std::thread& t : threads)
        t.join();
    for (auto& result : results)
        EXPECT_EQ(result.load(), results[0].load());
}

namespace
{
// The callbacks are plain functions without arguments, so they share this log; a test must clear
// it before use.
std::vector<std::string> g_CallbackLog;
// CALLBACK(Init, GameObject) defines InitGameObject(), which appends "Init GameObject": the
// adjacent string literals are joined into one.
#define CALLBACK(kind, name) \
    void kind##name() { g_CallbackLog.push_back(#kind " " #name); }
CALLBACK(Init, GameObject)
CALLBACK(Cleanup, GameObject)
CALLBACK(Init, Transform)
CALLBACK(Cleanup, Transform)
CALLBACK(Init, RenderSettings)
CALLBACK(PostInit, RenderSettings)
CALLBACK(Cleanup, RenderSettings)
CALLBACK(Init, MeshRenderer)
} // namespace

TEST_F(TypeRegistryTest, ClassCallbacksRunByPersistentID)
{
    g_CallbackLog.clear();
    m_Registry.Register({"Object", "", 0, nullptr, true});
    // The four classes are registered as 104, 4, 23, 1, which is neither ID order nor name order.
    // The expected log therefore shows sorting by ID: upward for initialization (1, 4, 23, 104),
    // downward for cleanup (104, 4, 1).
    m_Registry.Register({"RenderSettings", "", 104, "Object", false}, &InitRenderSettings, &PostInitRenderSettings,
                        &CleanupRenderSettings);
    m_Registry.Register({"Transform", "", 4, "Object", false}, &InitTransform, nullptr, &CleanupTransform);
    m_Registry.Register({"MeshRenderer", "", 23, "Object", false}, &InitMeshRenderer);
    m_Registry.Register({"GameObject", "", 1, "Object", false}, &InitGameObject, nullptr, &CleanupGameObject);
    m_Registry.Manager().InitializeAllTypes();

    m_Registry.Manager().CallInitializeTypes();
    m_Registry.Manager().CallPostInitializeTypes();
    m_Registry.Manager().CleanupAllTypes();
    // A phase for which a class has no callback is skipped: MeshRenderer has no cleanup, and
    // RenderSettings alone has a post-initialize step.
    const std::vector<std::string> expected = {
        "Init GameObject", "Init Transform", "Init MeshRenderer", "Init RenderSettings", "PostInit RenderSettings",
        "Cleanup RenderSettings", "Cleanup Transform", "Cleanup GameObject",
    };
    EXPECT_EQ(g_CallbackLog, expected);
}

TEST_F(TypeRegistryTest, AttributeSetsFollowTheNumbering)
{
    // Static, because the descriptor holds pointers to these and the registry, a fixture member,
    // outlives the test body.
    static const HasNoReferencesAttribute kNoReferences;
    static const ConstVariantRef kAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &kNoReferences}};
    m_Registry.Register({"Object", "", 0, nullptr, true});
    Vorla::Type* named = m_Registry.Register({"NamedObject", "", 130, "Object", true});
    TypeRegistrationDesc desc{};
    desc.init.base = named;
    desc.init.className = "Mesh";
    desc.init.persistentTypeID = 43;
    desc.init.attributes = kAttributes;
    desc.init.attributeCount = 1;
    desc.type = m_Registry.NewRecord();
    m_Registry.Manager().RegisterType(desc);
    Vorla::Type* material = m_Registry.Register({"Material", "", 21, "NamedObject", false});
    m_Registry.Manager().InitializeAllTypes();

    // The set is asked by runtime index, so it has to match the final numbering. Siblings are
    // sorted by name: Material gets 2 and Mesh 3, though Mesh was registered first. Going by
    // registration position would mark Material instead.
    const detail::AttributeMapEntry& set = GetHasNoReferencesAttributeSet();
    EXPECT_TRUE(set.Contains(desc.type->GetRuntimeTypeIndex()));
    EXPECT_FALSE(set.Contains(material->GetRuntimeTypeIndex()));
    // An attribute on Mesh does not spread to its base.
    EXPECT_FALSE(set.Contains(named->GetRuntimeTypeIndex()));
    EXPECT_TRUE(desc.type->HasAttribute<HasNoReferencesAttribute>());
    EXPECT_FALSE(material->HasAttribute<HasNoReferencesAttribute>());
}
