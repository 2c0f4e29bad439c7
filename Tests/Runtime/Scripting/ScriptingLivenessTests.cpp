/*
 * Checks which engine assets a shared-asset collection unloads when script objects refer to them.
 * Native structs mirror the layout of small managed classes, which are registered in an image of
 * their own, so the tests can write managed references directly. Assets are then made reachable
 * through a static field, through a behaviour's script object or through arrays that another
 * thread keeps rewriting. Collect runs the collection and reads the number of unloaded assets from
 * its log output, and instance IDs tell afterwards which objects are still alive.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// LivenessTests.Holder: a plain managed object that refers to an engine object.
struct HolderScript
{
    // The header has to stay first: the tests cast between the managed object pointer and this
    // struct.
    DravikObject header;
    DravikObject* target;
};
struct HolderStatics
{
    // Storage for the static field s_Holder, which the field table places at offset 0. The class
    // definition passes this struct's size, so a new static needs a member here as well as a table
    // row.
    DravikObject* holder;
};
// LivenessTests.Script: the script object of a behaviour, with a texture field.
struct BehaviourScript
{
    VorlaEngineScripts::ObjectScript base;
    DravikObject* texture;
};
// Pins the size of the base part: if ObjectScript grew, texture would move and the build would
// stop here.
static_assert(offsetof(BehaviourScript, texture) == 24);

// Instance fields take their offset from the native struct, so table and struct cannot drift
// apart. The static flag makes the offset count from the statics block, not from the object.
const DravikFieldDefinition kHolderFields[] = {
    {"target", "VorlaEngine.Object", offsetof(HolderScript, target)},
    {"s_Holder", "LivenessTests.Holder", 0, kDravikFieldStatic | kDravikFieldPrivate},
};
// LivenessTests.Shelves: two arrays of wrappers, held from a static field.
struct ShelvesScript
{
    DravikObject header;
    DravikArray* left;
    DravikArray* right;
};
struct ShelvesStatics
{
    DravikObject* shelves;
};
const DravikFieldDefinition kShelvesFields[] = {
    {"left", "VorlaEngine.Object[]", offsetof(ShelvesScript, left)},
    {"right", "VorlaEngine.Object[]", offsetof(ShelvesScript, right)},
    {"s_Shelves", "LivenessTests.Shelves", 0, kDravikFieldStatic | kDravikFieldPrivate},
};
const DravikFieldDefinition kBehaviourFields[] = {
    {"texture", "VorlaEngine.Object", offsetof(BehaviourScript, texture)},
};
// The trailing size is given only for the two classes with static fields; Script has none and
// leaves it out.
const DravikClassDefinition kClasses[] = {
    {"LivenessTests", "Holder", nullptr, kDravikClassPublic, sizeof(HolderScript), kHolderFields, {}, {}, {}, nullptr,
     sizeof(HolderStatics)},
    {"LivenessTests", "Script", "VorlaEngine.Object", kDravikClassPublic, sizeof(BehaviourScript), kBehaviourFields},
    {"LivenessTests", "Shelves", nullptr, kDravikClassPublic, sizeof(ShelvesScript), kShelvesFields, {}, {}, {}, nullptr,
     sizeof(ShelvesStatics)},
};

// The function-local static registers the image and its classes once, on the first call, and later
// calls only look up the name.
ScriptingClassPtr Class(const char* name)
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("LivenessTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "LivenessTests", name);
}

void SetStaticHolder(DravikObject* holder)
{
    // The setter takes the address of the value, so passing a null holder stores null and thereby
    // drops the reference.
    dravik_field_static_set_value(dravik_class_get_field_from_name(Class("Holder"), "s_Holder"), &holder);
}

void SetStaticShelves(DravikObject* shelves)
{
    dravik_field_static_set_value(dravik_class_get_field_from_name(Class("Shelves"), "s_Shelves"), &shelves);
}

// The engine object with a bound wrapper of the class.
template<class T, class Registered = T>
T* NewWithWrapper(ScriptingClassPtr klass)
{
    // Registered is the type looked up and produced, while T is the type returned. The static_cast
    // is unchecked, so the two must fit together.
    const Vorla::Type* type = TypeOf<Registered>();
    T* object = static_cast<T*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault));
    // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded here
    // and the object is returned anyway.
    EXPECT_NE(nullptr, scripting_vorla_engine_object_new(klass, object));
    return object;
}

// Returns how many assets were unloaded, or -1 if the summary line never appeared, so a missing
// line cannot pass for a count of zero. The capture has to exist before the collection starts.
int Collect(bool includeManagedObjects)
{
    LogCapture log;
    GarbageCollectSharedAssets(includeManagedObjects);
    int unloaded = -1, now = -1;
    for (const LogCapture::Line& line : log.Lines())
    {
        // rfind with position 0 is a prefix test: it looks at the start of the line only.
        if (line.text.rfind("\nUnloading ", 0) == 0)
        {
            // Both numbers must parse, hence 2. A line saying that 3 were unloaded with 12 objects
            // left sets unloaded to 3 and now to 12.
            EXPECT_EQ(2, sscanf(line.text.c_str(), "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.",
                                &unloaded, &now));
        }
    }
    EXPECT_TRUE(log.Contains("Total: "));
    return unloaded;
}

// Goes by ID because a pointer to an unloaded object must not be touched.
bool Alive(int32_t instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

class ScriptingLivenessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        // Whatever earlier tests left unreached goes first.
        Collect(false);
    }
    void TearDown() override
    {
        // Static fields outlive a test, so what they still held would survive the collections of
        // the next one and upset its counts.
        SetStaticHolder(nullptr);
        SetStaticShelves(nullptr);
        CleanupBatchDelete();
    }
};
} // namespace

TEST_F(ScriptingLivenessTest, AssetHeldOnlyByAScriptObjectSurvivesAndAnUnheldOneIsUnloaded)
{
    TextAsset* held = NewWithWrapper<TextAsset>(ScriptingTests::EngineClass("Object"));
    TextAsset* unheld = NewWithWrapper<TextAsset>(ScriptingTests::EngineClass("Object"));
    auto* holder = reinterpret_cast<HolderScript*>(scripting_object_new(Class("Holder")));
    // The chain that keeps this asset is static field, holder, wrapper, asset. The unheld asset
    // has a wrapper too, but no script object refers to it.
    holder->target = ToDravik(Scripting::GetCachedScriptingObject(*held));
    SetStaticHolder(&holder->header);
    // IDs are read before collecting, while both pointers are still valid.
    const int32_t heldID = held->GetInstanceID();
    const int32_t unheldID = unheld->GetInstanceID();

    // The engine's own strong handles on wrappers keep nothing.
    EXPECT_EQ(1, Collect(true));
    EXPECT_TRUE(Alive(heldID));
    EXPECT_FALSE(Alive(unheldID));
    // The unheld asset went in the first pass, so a second pass finds nothing more.
    EXPECT_EQ(0, Collect(true));
    EXPECT_TRUE(Alive(heldID));

    // Script objects count only when asked to.
    EXPECT_EQ(1, Collect(false));
    EXPECT_FALSE(Alive(heldID));
}

TEST_F(ScriptingLivenessTest, ScriptBehaviourKeepsWhatItsScriptObjectRefersTo)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject,
                                                             kCreateObjectDefault));
    go->Reset();
    // No static field is involved in this test: the script object has to be reached through its
    // behaviour, which sits on the game object.
    MonoBehaviour* behaviour = NewWithWrapper<MonoBehaviour>(Class("Script"));
    go->AddComponentInternal(behaviour);
    TextAsset* texture = NewWithWrapper<TextAsset>(ScriptingTests::EngineClass("Object"));
    // Both assets are marked persistent, so the script's reference is the only difference between
    // them.
    texture->SetIsPersistent(true);
    auto* script = reinterpret_cast<BehaviourScript*>(Scripting::GetCachedScriptingObject(*behaviour));
    script->texture = ToDravik(Scripting::GetCachedScriptingObject(*texture));
    TextAsset* other = NewWithWrapper<TextAsset>(ScriptingTests::EngineClass("Object"));
    other->SetIsPersistent(true);
    const int32_t textureID = texture->GetInstanceID();
    const int32_t otherID = other->GetInstanceID();

    EXPECT_EQ(1, Collect(true));
    EXPECT_TRUE(Alive(textureID));
    EXPECT_FALSE(Alive(otherID));

    // Without the reference the asset goes in the next pass, while the behaviour itself stays.
    script->texture = nullptr;
    EXPECT_EQ(1, Collect(true));
    EXPECT_FALSE(Alive(textureID));
    EXPECT_TRUE(Alive(behaviour->GetInstanceID()));
}

// A second attached thread keeps moving every wrapper from one array to the
// other (the new reference is stored before the old one is cleared, so each
// wrapper stays reachable); no collection may unload one of their assets.
TEST_F(ScriptingLivenessTest, EveryReachableAssetSurvivesWhileAnotherThreadRewritesReferences)
{
    constexpr int kAssets = 400;
    auto* shelves = reinterpret_cast<ShelvesScript*>(scripting_object_new(Class("Shelves")));
    shelves->left = reinterpret_cast<DravikArray*>(scripting_array_new(ScriptingTests::EngineClass("Object"), 8, kAssets));
    shelves->right = reinterpret_cast<DravikArray*>(scripting_array_new(ScriptingTests::EngineClass("Object"), 8, kAssets));
    SetStaticShelves(&shelves->header);
    // Kept as IDs so that the checks after the collections work even for an asset that was wrongly
    // unloaded.
    std::vector<int32_t> ids;
    for (int i = 0; i < kAssets; ++i)
    {
        TextAsset* asset = NewWithWrapper<TextAsset>(ScriptingTests::EngineClass("Object"));
        dravik_array_data<DravikObject*>(shelves->left)[i] = ToDravik(Scripting::GetCachedScriptingObject(*asset));
        ids.push_back(asset->GetInstanceID());
    }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> moves{0};
    std::thread mover([&] {
        // The thread attaches before it touches managed arrays and detaches as its last step.
        ScriptingThreadPtr thread = scripting_thread_attach(scripting_domain_get());
        DravikObject** left = dravik_array_data<DravikObject*>(shelves->left);
        DravikObject** right = dravik_array_data<DravikObject*>(shelves->right);
        // The index wraps at 400, so the first pass moves everything from left to right and the
        // next pass moves it back.
        for (int i = 0; !stop.load(std::memory_order_relaxed); i = (i + 1) % kAssets)
        {
            // The slot that is not null is the source. No other thread writes the arrays by now,
            // so the answer cannot change before the move.
            DravikObject** from = __atomic_load_n(&left[i], __ATOMIC_ACQUIRE) != nullptr ? left : right;
            DravikObject** to = from == left ? right : left;
            __atomic_store_n(&to[i], from[i], __ATOMIC_RELEASE);
            __atomic_store_n(&from[i], nullptr, __ATOMIC_RELEASE);
            moves.fetch_add(1, std::memory_order_relaxed);
        }
        scripting_thread_detach(thread);
    });
    // Waits for 4000 moves, ten full passes, so the collections below run against a thread that is
    // really at work.
    while (moves.load() < 10 * kAssets)
        std::this_thread::yield();

    for (int round = 0; round < 10; ++round)
        EXPECT_EQ(0, Collect(true)) << "round " << round;
    // The mover uses local variables by reference and must be joined before they go out of scope.
    stop = true;
    mover.join();
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << id;

    // With the static field cleared all 400 assets go at once, which proves that the arrays alone
    // had kept them.
    SetStaticShelves(nullptr);
    EXPECT_EQ(kAssets, Collect(true));
}
