/*
 * Checks how the physics manager loads, clamps and writes its settings, how these reach the kit's
 * scene and pair filter, and how the kit's messages, memory and tasks are served. Stored bytes
 * come from a separate Python writer, or from small structs that produce an older layout with its
 * type tree, and are read into a manager whose getters, written bytes or scene are then compared.
 * Many tests share the manager in the context slot and the single scene, so they put back what
 * they change. Tests that stop the kit or rebuild the scene do so in a child process.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The bytes the independent writer lays out for one call of physics_manager(out, ...).
std::vector<uint8_t> PythonStoredForm(const std::string& arguments)
{
    // The writer module is imported from the test's source folder. The arguments are pasted in as
    // Python keywords: "bounce=4.0" gives physics_manager(out, bounce=4.0). The program travels
    // inside double quotes on the command line, so it and the arguments use single quotes or none.
    const std::string folder = std::string(VORLA_SOURCE_DIR) + "/Tests/Runtime/Dynamics";
    const std::string program = "import sys; sys.path.insert(0, '" + folder +
                                "'); from physics_manager_writer import *; out = Out(); physics_manager(out" +
                                (arguments.empty() ? "" : ", " + arguments) + "); print(bytes(out.b).hex())";
    // Starts as a failure, so a run that never sets it cannot pass the check for zero.
    int status = -1;
    std::string hex = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + program + "\"", &status);
    EXPECT_EQ(status, 0) << program;
    std::vector<uint8_t> bytes;
    // Two digits make one byte, and the newline printed by Python ends the text: "0a10" and a
    // newline give 0x0A, 0x10. The i + 1 bound keeps a lone last digit from being read as a pair.
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A fresh manager with its class defaults, not the one in the context slot.
PhysicsManager* NewManager()
{
    // Registration comes before the object is made, and Reset then gives it the class defaults
    // that the tests compare against.
    EnsurePhysicsTestClasses();
    PhysicsManager* manager = NewPlayerTestObject<PhysicsManager>();
    manager->Reset();
    return manager;
}

// A new manager takes the scene's event callback: give it back to the one in the slot.
void DestroyManager(PhysicsManager* manager)
{
    // Destroying the manager leaves the scene with no callback, so the one in the slot is put back
    // afterwards. With an empty slot or no scene there is nothing to restore.
    DestroySingleObject(manager);
    if (PhysicsManager* current = GetPhysicsManagerPtr(); current != nullptr && GetDynamicsScene() != nullptr)
        GetDynamicsScene()->setSimulationEventCallback(current);
}

// An older stored manager as a writer of that version laid it out, with its type tree.
struct OldStoredManager
{
    // Picks the layout as well as the number: version 1 stores the trigger setting as
    // "m_RaycastsHitTriggers", the others as "m_QueriesHitTriggers".
    int version = 3;
    bool enablePCM = true;
    // False leaves "m_EnablePCM" out of both the tree and the data, which is a different case from
    // storing it as false.
    bool writePCM = true;
    bool hitTriggers = false;
    int iterations = 9;

    static const char* GetTypeString() { return "PhysicsManager"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // ReadOld runs this function twice, once to build the type tree and once to write the
        // bytes. The branches depend only on members that stay the same between the two passes, so
        // tree and data describe the same fields in the same order.
        transfer.SetVersion(version);
        Vector3f gravity(0, -20, 0);
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        if (version == 1)
            transfer.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(hitTriggers, "m_QueriesHitTriggers");
        if (writePCM)
            transfer.Transfer(enablePCM, "m_EnablePCM");
        transfer.Align();
    }
};

// A current stored manager holding one setting under a former name.
struct RenamedStoredField
{
    // Not owned: the pointer must stay valid through both passes of ReadOld. The tests pass string
    // literals.
    const char* name;
    // Chooses which of the two values is stored; the other one is ignored.
    bool isFloat;
    float floatValue = 0.0f;
    int intValue = 0;

    static const char* GetTypeString() { return "PhysicsManager"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The number is that of a current manager, so what is tested is the lookup by former name
        // and not a conversion tied to an old version.
        transfer.SetVersion(7);
        if (isFloat)
            transfer.Transfer(floatValue, name);
        else
            transfer.Transfer(intValue, name);
    }
};

// Stores the struct and loads the result into the manager. The reader gets the type tree along
// with the bytes, which lets it handle fields whose names, order or presence differ from what the
// manager writes today.
template<class Stored>
void ReadOld(PhysicsManager& manager, Stored& old)
{
    TypeTree tree;
    {
        // The struct is walked as a PhysicsManager, under the type name it reports, so the tree
        // looks like one saved with a real manager.
        GenerateTypeTreeTransfer generate(tree, 0, &old, sizeof(old));
        generate.TransferWithTypeString(old, "Base", Stored::GetTypeString(), 0);
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        // The writer works through 64-byte cache blocks. CompleteWriting has to run, and this
        // scope has to end, before data.size() is used below as the length to read.
        MemoryCacheWriter writer(data, 64);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        old.Transfer(transfer);
        cache.CompleteWriting();
    }
    MemoryCacheReader reader(data.data(), data.size(), 64);
    SafeBinaryRead transfer;
    // The range from 0 to data.size() covers the whole buffer, as it holds this one object and
    // nothing else.
    CachedReader& cache = transfer.Init(tree.Root(), 0, data.size(), 0);
    cache.InitRead(reader, 0, data.size());
    manager.VirtualRedirectTransfer(transfer);
    cache.End();
}
} // namespace

// The byte comparison covers each stored field with its order and padding, while the getters tie
// some of the values to their meaning. A changed default therefore has to be changed in the Python
// writer too.
TEST(PhysicsManager, DefaultsMatchAnIndependentWriter)
{
    PhysicsManager* manager = NewManager();
    ASSERT_NE(gPhysicsSDK, nullptr);
    EXPECT_EQ(WriteStreamed(*manager), PythonStoredForm(""));
    EXPECT_EQ(manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 1);
    DestroyManager(manager);
}

TEST(PhysicsManager, ADestroyedManagerLeavesNoEventCallbackBehind)
{
    // Making a manager is enough to become the scene's event callback, which is why the tests that
    // make one end with DestroyManager.
    PhysicsManager* manager = NewManager();
    ASSERT_NE(GetDynamicsScene(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), manager);
    // Destroyed directly here: DestroyManager would put the slot's manager back at once and hide
    // the null this test looks for.
    DestroySingleObject(manager);
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), nullptr);
    // Asks for the shared manager first, so that the last check compares against a real callback.
    // If the slot were empty, both sides would be null and the restore in DestroyManager would go
    // untested.
    GetTestPhysicsManager();
    DestroyManager(NewManager());
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), GetPhysicsManagerPtr());
}

// Bodies, interpolation records and diagnostics outlive the manager: its clean-up must unlink them all.
TEST(PhysicsManager, CleanupLeavesNoBodyInterpolationOrDiagnosticNodeLinked)
{
    PhysicsManager* manager = NewManager();
    // The nodes have no body behind them, as only their links matter here. Two of them share the
    // last depth, so a clean-up that unlinks just the first node of a list is noticed.
    ListNode<Rigidbody> shallow(nullptr);
    ListNode<Rigidbody> deep(nullptr);
    ListNode<Rigidbody> neighbour(nullptr);
    RigidbodyInterpolationInfo interpolation;
    PhysicsDiagnostic diagnostic;
    manager->AddBody(0, shallow);
    manager->AddBody(PhysicsManager::kDepthListCount - 1, deep);
    manager->AddBody(PhysicsManager::kDepthListCount - 1, neighbour);
    manager->GetInterpolatedBodies().push_back(interpolation.node);
    manager->GetPendingDiagnostics().push_back(diagnostic.node);
    manager->MainThreadCleanup();
    for (const ListElement* node : {(const ListElement*)&shallow, (const ListElement*)&deep, (const ListElement*)&neighbour,
                                    (const ListElement*)&interpolation.node, (const ListElement*)&diagnostic.node})
        EXPECT_FALSE(node->IsInList());
    // Looks from the manager's side as well: the nodes may report that they are unlinked while a
    // list head still points at one of them.
    for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
        EXPECT_TRUE(manager->GetBodiesAtDepth(depth).empty()) << depth;
    DestroyManager(manager);
    // The body can still be filed with the manager in use now.
    GetTestPhysicsManager().AddBody(0, deep);
    EXPECT_TRUE(deep.IsInList());
    // The shared manager outlives this local node, so the node leaves its list before the test
    // returns.
    deep.RemoveFromList();
}

TEST(PhysicsManager, StoredFieldsAreReadAndWrittenBack)
{
    PhysicsManager* manager = NewManager();
    // Row 5 is 0xFFFFFF7F, which has only bit 7 clear, and a clear bit means the layers ignore
    // each other. So (5, 7) is ignored and (5, 6) is not. Row 7 keeps its bit 5, which makes the
    // matrix one-sided; loading must not even it out, or the bytes written back would differ.
    std::string matrix = "(";
    for (int row = 0; row < 32; ++row)
        matrix += row == 5 ? "0xFFFFFF7F, " : "0xFFFFFFFF, ";
    matrix += ")";
    const std::vector<uint8_t> bytes = PythonStoredForm(
        "gravity=(1.0, -2.0, 3.0), bounce=4.0, sleep=0.25, contact_offset=0.05, iterations=12, velocity_iterations=3, "
        "hit_backfaces=1, hit_triggers=0, adaptive_force=1, cloth_distance=0.5, cloth_stiffness=0.75, "
        "contacts_generation=0, layer_matrix=" + matrix + ", auto_simulation=0, auto_sync=0, cloth_toggle=1, "
        "contact_pairs=3, broadphase=1, bounds=((1.0, 2.0, 3.0), (10.0, 20.0, 30.0)), subdivisions=4");
    ReadStreamed(*manager, bytes);
    EXPECT_EQ(manager->GetGravity(), Vector3f(1, -2, 3));
    EXPECT_FLOAT_EQ(manager->GetSleepThreshold(), 0.25f);
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.05f);
    EXPECT_EQ(manager->GetDefaultSolverIterations(), 12);
    EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), 3);
    EXPECT_FALSE(manager->GetQueriesHitTriggers());
    EXPECT_TRUE(manager->GetQueriesHitBackfaces());
    EXPECT_EQ(manager->GetContactsGeneration(), 0);
    EXPECT_TRUE(manager->GetIgnoreCollision(5, 7));
    EXPECT_FALSE(manager->GetIgnoreCollision(5, 6));
    EXPECT_EQ(manager->GetBroadphaseType(), 1);
    EXPECT_EQ(manager->GetWorldBounds().m_Extent, Vector3f(10, 20, 30));
    EXPECT_EQ(manager->GetWorldSubdivisions(), 4);
    // Writing the manager out again also covers the settings not read through a getter here, such
    // as the cloth values, the bounce threshold and the two automatic switches.
    EXPECT_EQ(WriteStreamed(*manager), bytes);
    DestroyManager(manager);
}

// The same number is stored for position and velocity iterations, and both must end up in range: 0
// and -4 become 1, 300 becomes 255, while 7 and 255 pass unchanged. A new manager for each case
// keeps one result from standing in for the next.
TEST(PhysicsManager, StoredSolverIterationsAreClampedToOneTo255)
{
    struct Case
    {
        int stored, expected;
    };
    for (const Case& c : {Case{0, 1}, Case{-4, 1}, Case{300, 255}, Case{255, 255}, Case{7, 7}})
    {
        PhysicsManager* manager = NewManager();
        const std::string value = std::to_string(c.stored);
        ReadStreamed(*manager, PythonStoredForm("iterations=" + value + ", velocity_iterations=" + value));
        EXPECT_EQ(manager->GetDefaultSolverIterations(), c.expected) << c.stored;
        EXPECT_EQ(manager->GetDefaultSolverVelocityIterations(), c.expected) << c.stored;
        DestroyManager(manager);
    }
}

TEST(PhysicsManager, AStoredLayerMatrixOfAnotherLengthKeepsThirtyTwoRows)
{
    PhysicsManager* manager = NewManager();
    // Two rows are stored. Row 0 has bit 0 clear, so layer 0 ignores itself; row 31 is not in the
    // data and must come out as colliding, not as zero bits.
    ReadStreamed(*manager, PythonStoredForm("layer_matrix=(0xFFFFFFFE, 0xFFFFFFFF)"));
    EXPECT_TRUE(manager->GetIgnoreCollision(0, 0));
    EXPECT_FALSE(manager->GetIgnoreCollision(31, 31));
    // Forty rows of zeros are eight too many. Layer pair (31, 0) shows that the last row kept was
    // read from the data.
    std::string many;
    for (int row = 0; row < 40; ++row)
        many += "0, ";
    ReadStreamed(*manager, PythonStoredForm("layer_matrix=(" + many + ")"));
    EXPECT_TRUE(manager->GetIgnoreCollision(31, 0));
    // Written back as the 32 rows the manager holds.
    EXPECT_EQ(WriteStreamed(*manager), PythonStoredForm("layer_matrix=(0,) * 32"));
    DestroyManager(manager);
}

// The stored layouts come from OldStoredManager through ReadOld. In the version 5 case
// "m_EnablePCM" is stored as false, yet contacts generation stays 1: the field counts for version
// 3 only. In version 3 a missing field gives 0, the same as a stored false.
TEST(PhysicsManager, OlderVersionsReadTheirFormerFields)
{
    struct Case
    {
        int version;
        bool writePCM, enablePCM;
        int contactsGeneration;
        bool hitTriggers;
    };
    // Version 3 takes "m_EnablePCM" (false when absent); version 1 the former
    // name of the trigger setting; other versions keep the current values.
    const Case cases[] = {{3, true, true, 1, false}, {3, true, false, 0, false}, {3, false, true, 0, false},
                          {1, false, true, 1, false}, {5, true, false, 1, false}};
    for (const Case& c : cases)
    {
        PhysicsManager* manager = NewManager();
        OldStoredManager old;
        old.version = c.version;
        old.writePCM = c.writePCM;
        old.enablePCM = c.enablePCM;
        old.hitTriggers = false;
        // Out of range on purpose: the count under its former name must pass through the same
        // clamp as the current one, so 300 is read as 255.
        old.iterations = 300;
        ReadOld(*manager, old);
        EXPECT_EQ(manager->GetContactsGeneration(), c.contactsGeneration) << c.version;
        EXPECT_EQ(manager->GetQueriesHitTriggers(), c.hitTriggers) << c.version;
        EXPECT_EQ(manager->GetGravity(), Vector3f(0, -20, 0));
        // The former iteration name, clamped.
        EXPECT_EQ(manager->GetDefaultSolverIterations(), 255) << c.version;
        DestroyManager(manager);
    }
}

TEST(PhysicsManager, SettingsStoredUnderFormerNamesAreRead)
{
    PhysicsManager* manager = NewManager();
    // 0.75 has an exact binary form, so the comparison below can ask for equality.
    RenamedStoredField bounce{"m_BounceTreshold", true, 0.75f};
    ReadOld(*manager, bounce);
    EXPECT_EQ(manager->GetBounceThreshold(), 0.75f);
    // Increased before each use, so the three names store 21, 22 and 23. A name that is not
    // recognised leaves another number in the manager and fails the check.
    int value = 20;
    for (const char* name : {"m_SolverIterationCount", "m_SolverVelocityIterationCount", "m_SolverVelocityIterations"})
    {
        RenamedStoredField iterations{name, false, 0.0f, ++value};
        ReadOld(*manager, iterations);
        // Names containing "Velocity" feed the velocity count, the remaining one the position
        // count.
        const bool velocity = std::strstr(name, "Velocity") != nullptr;
        EXPECT_EQ(velocity ? manager->GetDefaultSolverVelocityIterations() : manager->GetDefaultSolverIterations(), value)
            << name;
    }
    DestroyManager(manager);
}

TEST(PhysicsManager, ANonPositiveContactOffsetIsRefusedAndKeepsTheOldValue)
{
    PhysicsManager* manager = NewManager();
    // Differs from the default of 0.01, so falling back to the default would not pass for keeping
    // the old value.
    manager->SetDefaultContactOffset(0.02f);
    for (float refused : {0.0f, -1.0f})
    {
        // A new capture for each value, so the count of one line belongs to this call alone.
        LogCapture log;
        manager->SetDefaultContactOffset(refused);
        EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 1u);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
        EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.02f);
    }
    // A stored zero offset goes the same way.
    LogCapture log;
    // The setting is refused on the way in from stored data too, with the same message, and the
    // 0.02 set earlier survives the load.
    ReadStreamed(*manager, PythonStoredForm("contact_offset=0.0"));
    EXPECT_TRUE(log.Contains("The default contact offset must be greater than zero"));
    EXPECT_FLOAT_EQ(manager->GetDefaultContactOffset(), 0.02f);
    DestroyManager(manager);
}

TEST(PhysicsManager, LayersOutsideTheMatrixLogAndAreNotIgnored)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    // Puts the bad layer on either side, and tries a negative one and 32, the first number past
    // the end. Each query logs once and answers false, meaning not ignored.
    for (const auto& [a, b] : {std::pair{5, 40}, std::pair{40, 5}, std::pair{-1, 0}, std::pair{0, 32}})
    {
        LogCapture log;
        EXPECT_FALSE(manager.GetIgnoreCollision(a, b));
        EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 1u) << a << " " << b;
    }
    LogCapture quiet;
    // Both ends of the valid range, 0 and 31, must stay silent.
    EXPECT_FALSE(manager.GetIgnoreCollision(0, 31));
    EXPECT_TRUE(quiet.Text().empty());
}

TEST(PhysicsManager, ARefusedVersionWordLeavesTheKitAbsent)
{
    // In this style the child starts the test program anew and runs this test up to the exit
    // statement, so it does not inherit half the state of running threads. Only the exit code
    // comes back to the parent, which is why the block gathers its results in bools and exits with
    // 0 or 1 where other tests use EXPECT macros.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnsurePhysicsTestClasses();
    // The kit is one per process: stop it in a child and start it there again.
    EXPECT_EXIT(
        {
            PhysicsManager::CleanupClass();
            LogCapture log;
            PhysicsManager::StartKit(0x03020000);
            const bool refused = gPhysicsSDK == nullptr && gFoundation == nullptr && gPhysicsScene == nullptr &&
                                 log.Count("Couldn't load physics") == 1;
            log.Clear();
            PhysicsManager::StartKit(kPhysicsKitVersion);
            const bool started = gPhysicsSDK != nullptr && gPhysicsScene != nullptr && log.Text().empty();
            std::exit(refused && started ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Expects the scene as the kit start made it. This holds beside the tests that rebuild the scene
// because those do it in a child process; a rebuild in this process could change the flags and the
// broadphase seen here.
TEST(PhysicsManager, TheFirstSceneUsesSweepAndPruneAndPersistentContacts)
{
    GetTestPhysicsManager();
    ASSERT_NE(GetDynamicsScene(), nullptr);
    // Compared as a whole, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(GetDynamicsScene()->getFlags(), uint32_t(physx::PxSceneFlag::eENABLE_CCD | physx::PxSceneFlag::eENABLE_PCM));
    EXPECT_EQ(GetDynamicsScene()->getBroadPhaseType(), physx::PxBroadPhaseType::eSAP);
    EXPECT_EQ(GetDynamicsScene()->getFilterShader(), &_SimulationFilterShader);
    EXPECT_TRUE(gColliderChangeHandle_S.IsValid());
    EXPECT_TRUE(gBodyPhysicsAnimationHandle.IsValid());
    EXPECT_GE(gColliderHierarchyChangeHandle, 0);
}

// Follows each stored setting to the rebuilt scene: contacts_generation=0 drops the PCM flag,
// contact_pairs=3 turns on both kinematic pair flags, and subdivisions=8 gives 8 x 8 = 64
// broadphase regions. The event callback and the controller manager must belong to the new scene.
// A subdivision count of 2000000000 ends at 65536 regions, which is 256 x 256.
TEST(PhysicsManager, AnEmptySceneIsRebuiltWithTheStoredSettings)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnsurePhysicsTestClasses();
    // Other tests may leave actors in the shared scene: rebuild in a child.
    EXPECT_EXIT(
        {
            PhysicsManager& manager = GetTestPhysicsManager();
            ReadStreamed(manager, PythonStoredForm("gravity=(0.0, -3.0, 0.0), bounce=1.5, broadphase=1, "
                                                   "subdivisions=8, contacts_generation=0, contact_pairs=3, "
                                                   "adaptive_force=1"));
            manager.RecreateScene();
            physx::PxScene* scene = GetDynamicsScene();
            const uint32_t flags = physx::PxSceneFlag::eENABLE_CCD | physx::PxSceneFlag::eADAPTIVE_FORCE |
                                   physx::PxSceneFlag::eENABLE_KINEMATIC_PAIRS |
                                   physx::PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS;
            const bool ok = scene != nullptr && scene->getFlags() == flags &&
                            scene->getBroadPhaseType() == physx::PxBroadPhaseType::eMBP &&
                            scene->getNbBroadPhaseRegions() == 64 && scene->getGravity().y == -3.0f &&
                            scene->getBounceThresholdVelocity() == 1.5f &&
                            scene->getSimulationEventCallback() == &manager &&
                            gControllerManager != nullptr && &gControllerManager->getScene() == scene;
            // A stored count far beyond any region table sizes no buffer from it.
            ReadStreamed(manager, PythonStoredForm("broadphase=1, subdivisions=2000000000"));
            manager.RecreateScene();
            const bool capped = GetDynamicsScene() != nullptr && GetDynamicsScene()->getNbBroadPhaseRegions() == 65536;
            std::exit(ok && capped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Besides the loop callbacks, checks that a second InitializeClass adds no second world-destroyed
// handler. The stored broadphase=1 tells the two scenes apart: with a floor collider present the
// scene stays the same and still uses eSAP; once the floor is destroyed, the next call gives one
// that uses eMBP.
TEST(PhysicsManager, TheKitStartFillsThePlayerLoopAndTheWorldDestroyedCallback)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnsurePhysicsTestClasses();
    EXPECT_NE(gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.PreUpdate.PhysicsUpdate, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.EarlyUpdate.PhysicsResetInterpolatedTransformPosition, nullptr);
    // A destroyed world rebuilds the scene with the stored settings, only while it is empty.
    EXPECT_EXIT(
        {
            if (!IsBatchDeleteInitialized())
                InitializeBatchDelete();
            PhysicsManager& manager = GetTestPhysicsManager();
            ReadStreamed(manager, PythonStoredForm("broadphase=1"));
            const uint32_t callbacks = GlobalCallbacks::Get().didDestroyWorld.GetNumRegistered();
            PhysicsManager::InitializeClass();
            const bool once = GlobalCallbacks::Get().didDestroyWorld.GetNumRegistered() == callbacks;
            GameObject* go = NewPhysicsTestGameObject("floor");
            AddPhysicsTestComponent<BoxCollider>(*go);
            physx::PxScene* occupied = GetDynamicsScene();
            GlobalCallbacks::Get().didDestroyWorld.Invoke();
            const bool kept = GetDynamicsScene() == occupied &&
                              occupied->getBroadPhaseType() == physx::PxBroadPhaseType::eSAP;
            DestroyObjectHighLevel(go);
            GlobalCallbacks::Get().didDestroyWorld.Invoke();
            const bool rebuilt = GetDynamicsScene() != nullptr &&
                                 GetDynamicsScene()->getBroadPhaseType() == physx::PxBroadPhaseType::eMBP;
            std::exit(once && kept && rebuilt ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PhysicsManager, WakingAppliesGravityBounceThresholdAndTheDefaultMaterial)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    // Saved because this test changes the shared manager and scene; the last lines load the values
    // back.
    const Vector3f gravity = manager.GetGravity();
    const float bounce = manager.GetBounceThreshold();
    ReadStreamed(manager, PythonStoredForm("gravity=(0.0, -1.0, 0.5), bounce=3.0"));
    // Reading fills in the manager's settings; the checks on the scene come after this wake-up
    // call, which hands them to the kit.
    manager.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(GetDynamicsScene()->getGravity().y, -1.0f);
    EXPECT_EQ(GetDynamicsScene()->getGravity().z, 0.5f);
    EXPECT_EQ(GetDynamicsScene()->getBounceThresholdVelocity(), 3.0f);
    physx::PxMaterial* first = nullptr;
    // The buffer has room for one material and starts at index 0, so the result is 1 however many
    // exist. The first one is expected to be the default material.
    ASSERT_EQ(gPhysicsSDK->getMaterials(&first, 1, 0), 1u);
    EXPECT_EQ(first->getStaticFriction(), 0.6f);
    EXPECT_EQ(first->getDynamicFriction(), 0.6f);
    EXPECT_EQ(first->getRestitution(), 0.0f);
    // Six decimals are enough to bring the default back: -9.81f is printed as -9.810000 and read
    // as the same float. The writer fills the remaining settings with its defaults.
    std::string arguments = "gravity=(" + std::to_string(gravity.x) + ", " + std::to_string(gravity.y) + ", " +
                            std::to_string(gravity.z) + "), bounce=" + std::to_string(bounce);
    ReadStreamed(manager, PythonStoredForm(arguments));
    manager.AwakeFromLoad(kDidLoadFromDisk);
}

namespace
{
// Packs the first filter word: the layer in the low eight bits and the requested pair flags above
// them. Shape(31, 0, 0x21C) gives 0x21C1F, as 31 is 0x1F. The third word carries the collision
// bits that the cases below combine.
physx::PxFilterData Shape(uint32_t layer, uint32_t word2 = 0, uint32_t pairFlags = 0)
{
    return physx::PxFilterData(layer | (pairFlags << 8), 0, word2, 0);
}
} // namespace

TEST(PhysicsSceneFilter, PairsAreSuppressedTriggeredOrSolved)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    // Set once with (3, 9), while the first two cases ask in both orders, so the call has to mark
    // both directions.
    manager.IgnoreCollision(3, 9, true);
    struct Case
    {
        const char* what;
        uint32_t attributes0, attributes1;
        physx::PxFilterData a, b;
        physx::PxFilterFlags filter;
        physx::PxPairFlags pairFlags;
    };
    // A marker put in before each call: a suppressed pair must leave the flags alone, so the
    // marker has to survive.
    const uint32_t kUntouched = 0xDEAD;
    const uint32_t trigger = physx::PxFilterObjectFlag::eTRIGGER;
    // Suppression is decided first, so a trigger with collisions disabled is still dropped.
    // Otherwise a contact gets 0x401 and a trigger 0x414, and requested flags are added: 0x21C
    // with 0x401 gives 0x61D. The extra 0x801 needs 0x4 in one shape's third word and 0x1 in the
    // other's, in either order; 0x4 on both sides is not enough. The attribute value trigger | 1
    // shows that the trigger bit is tested on its own.
    const Case cases[] = {
        {"layers whose bit is clear", 0, 0, Shape(3), Shape(9), 2, kUntouched},
        {"the same, either order", 0, 0, Shape(9), Shape(3), 2, kUntouched},
        {"collisions disabled", 0, 0, Shape(0, 0x10), Shape(0), 2, kUntouched},
        {"disabled on the other", trigger, 0, Shape(0), Shape(1, 0x10), 2, kUntouched},
        {"contact", 0, 0, Shape(0), Shape(1), 0, 0x401},
        {"trigger", trigger, 0, Shape(0), Shape(1), 0, 0x414},
        {"trigger on the other", 0, trigger | 1, Shape(2), Shape(2), 0, 0x414},
        {"requested report flags", 0, 0, Shape(31, 0, 0x21C), Shape(1), 0, 0x21C | 0x401},
        {"continuous detection", 0, 0, Shape(0, 0x4), Shape(0, 0x1), 0, 0x401 | 0x801},
        {"continuous on a trigger", trigger, 0, Shape(0, 0x1), Shape(0, 0x4), 0, 0x414 | 0x801},
        {"continuous bits outside the mask", 0, 0, Shape(0, 0x20), Shape(0, 0x8), 0, 0x401},
        {"one side only", 0, 0, Shape(0, 0x4), Shape(0, 0x4), 0, 0x401},
    };
    for (const Case& c : cases)
    {
        physx::PxPairFlags pairFlags = kUntouched;
        EXPECT_EQ(_SimulationFilterShader(c.attributes0, c.a, c.attributes1, c.b, pairFlags, nullptr, 0), c.filter)
            << c.what;
        EXPECT_EQ(pairFlags, c.pairFlags) << c.what;
    }
    // The matrix is shared with other tests, so the rule is withdrawn, and the reversed query
    // confirms that both directions are clear again.
    manager.IgnoreCollision(3, 9, false);
    EXPECT_FALSE(manager.GetIgnoreCollision(9, 3));
}

TEST(PhysicsSceneFilter, APairOneColliderIgnoresIsSuppressed)
{
    GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    GameObject* first = NewPhysicsTestGameObject("first");
    GameObject* second = NewPhysicsTestGameObject("second");
    BoxCollider* a = AddPhysicsTestComponent<BoxCollider>(*first);
    BoxCollider* b = AddPhysicsTestComponent<BoxCollider>(*second);
    ASSERT_NE(a->GetShape(), nullptr);
    ASSERT_NE(b->GetShape(), nullptr);
    // Copied before any ignore rule exists and used unchanged afterwards. The verdict still turns
    // to suppressed, so it comes from the collider's ignore list, which the words lead to, and not
    // from the words themselves.
    const physx::PxFilterData da = a->GetShape()->getSimulationFilterData();
    const physx::PxFilterData db = b->GetShape()->getSimulationFilterData();
    physx::PxPairFlags pairFlags = 0;
    EXPECT_EQ(_SimulationFilterShader(0, da, 0, db, pairFlags, nullptr, 0), physx::PxFilterFlag::eDEFAULT);
    // The first shape's collider is asked: a one-sided rule holds in its order only.
    b->IgnoreCollision(a, true);
    EXPECT_TRUE(GetPhysicsManager().GetIgnoreCollision(db, da));
    EXPECT_FALSE(GetPhysicsManager().GetIgnoreCollision(da, db));
    EXPECT_EQ(_SimulationFilterShader(0, db, 0, da, pairFlags, nullptr, 0), physx::PxFilterFlag::eSUPPRESS);
    // Adds the rule on the other side, after which the order that was let through before is
    // suppressed as well.
    a->IgnoreCollision(b, true);
    EXPECT_EQ(_SimulationFilterShader(0, da, 0, db, pairFlags, nullptr, 0), physx::PxFilterFlag::eSUPPRESS);
    // Words that name no collider never match an ignore list.
    EXPECT_FALSE(GetPhysicsManager().GetIgnoreCollision(physx::PxFilterData(0, 0, 0, 0), db));
    DestroyObjectHighLevel(first);
    DestroyObjectHighLevel(second);
}

// The layer matrix and a body's switched-off collisions reach the kit's pair
// filter in a real step: a box dropped on a floor rests on it only while the
// pair is simulated.
TEST(PhysicsSceneFilter, AFloorStopsABodyOnlyWhileTheirPairIsSimulated)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    // Stays null if a time manager is already in the slot, so the clean-up at the end removes only
    // one that this test put there.
    TimeManager* time = nullptr;
    if (GetManagerPtrFromContext(kTimeManager) == nullptr)
    {
        time = NewPlayerTestObject<TimeManager>();
        time->Reset();
        SetManagerPtrInContext(kTimeManager, time);
    }
    struct Case
    {
        const char* what;
        bool ignoreLayers, detectCollisions, rests;
    };
    const Case cases[] = {{"layers that collide", false, true, true},
                          {"layers the matrix keeps apart", true, true, false},
                          {"collisions switched off", false, false, false}};
    for (const Case& c : cases)
    {
        // Set anew for each case, before the objects exist, so the pair meets the rule from its
        // first step.
        manager.IgnoreCollision(3, 9, c.ignoreLayers);
        GameObject* floor = NewPhysicsTestGameObject("floor");
        floor->SetLayer(9);
        // One unit high and centred on the origin, which puts its top at 0.5.
        AddPhysicsTestComponent<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
        GameObject* box = NewPhysicsTestGameObject("box");
        box->SetLayer(3);
        // Half a unit above its resting place: a box one unit high lies on the floor with its
        // centre at 0.5 + 0.5 = 1.0. Without the floor it ends near 1.5 - 4.9 = -3.4, below the
        // limit of -3.0.
        box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1.5f, 0));
        AddPhysicsTestComponent<BoxCollider>(*box);
        AddPhysicsTestComponent<Rigidbody>(*box)->SetDetectCollisions(c.detectCollisions);
        // One second of fall: 4.9 units without the floor, whose top is at 0.5.
        for (int k = 0; k < 50; ++k)
            manager.Simulate(0.02f);
        const float y = box->QueryComponent<Transform>()->GetPosition().y;
        if (c.rests)
            EXPECT_NEAR(y, 1.0f, 0.02f) << c.what;
        else
            EXPECT_LT(y, -3.0f) << c.what;
        DestroyObjectHighLevel(box);
        DestroyObjectHighLevel(floor);
    }
    manager.IgnoreCollision(3, 9, false);
    if (time != nullptr)
    {
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(time);
    }
}

// The kit keeps each pair's filter verdict: every way the engine changes what
// the filter sees of a resting pair reaches it, one way at a time. A box
// (layer 3) rests on a floor (layer 9); the change either lets it fall or,
// for a pair refused from the start, catches it.
TEST(PhysicsSceneFilter, EveryChangeOfARestingPairsVerdictReachesTheKit)
{
    PhysicsManager& manager = GetTestPhysicsManager();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
    TimeManager* time = nullptr;
    if (GetManagerPtrFromContext(kTimeManager) == nullptr)
    {
        time = NewPlayerTestObject<TimeManager>();
        time->Reset();
        SetManagerPtrInContext(kTimeManager, time);
    }
    // Row 3 has bit 9 clear (0x200) and row 9 has bit 3 clear (0x8). Both are needed to refuse the
    // pair in either order, as stored rows are taken as they are, while IgnoreCollision marks both
    // directions.
    std::string matrix = "(";
    for (int row = 0; row < 32; ++row)
        matrix += row == 3 ? "0xFFFFFDFF, " : row == 9 ? "0xFFFFFFF7, " : "0xFFFFFFFF, ";
    matrix += ")";
    // Both byte forms are made once, outside the loop, because each call starts a Python process.
    const std::vector<uint8_t> apart = PythonStoredForm("layer_matrix=" + matrix);
    const std::vector<uint8_t> defaults = PythonStoredForm("");
    struct Case
    {
        const char* what;
        // Before the objects exist, and once the box has settled.
        std::function<void()> before;
        // Changes one thing the filter looks at and does nothing else to wake or refresh the pair,
        // so the change itself has to make the kit ask again.
        std::function<void(GameObject& floor, GameObject& box)> change;
        bool rests;
    };
    // Cases that begin with the pair refused let the box sink a little during the settling steps;
    // after the change it must be pushed back up to 1.0. The others begin at rest, and the box
    // must fall, except in the first case, which shows that it stays put when nothing is touched.
    const Case cases[] = {
        {"nothing changes", [] {}, [](GameObject&, GameObject&) {}, true},
        {"the layers stop colliding", [] {}, [&](GameObject&, GameObject&) { manager.IgnoreCollision(3, 9, true); },
            false},
        {"the layers collide again", [&] { manager.IgnoreCollision(3, 9, true); },
            [&](GameObject&, GameObject&) { manager.IgnoreCollision(3, 9, false); }, true},
        {"a stored matrix keeps the layers apart", [] {},
            [&](GameObject&, GameObject&) { ReadStreamed(manager, apart); }, false},
        {"the settings are reset", [&] { manager.IgnoreCollision(3, 9, true); },
            [&](GameObject&, GameObject&) { manager.Reset(); }, true},
        {"the box moves to a layer the floor's ignores", [&] { manager.IgnoreCollision(4, 9, true); },
            [](GameObject&, GameObject& box) { box.SetLayer(4); }, false},
        {"the colliders ignore each other", [] {},
            [](GameObject& floor, GameObject& box) {
                Collider* a = floor.QueryComponent<BoxCollider>();
                Collider* b = box.QueryComponent<BoxCollider>();
                // Both directions are set because the filter asks only the first shape's collider,
                // and the test does not control the order in which the kit passes the two shapes.
                a->IgnoreCollision(b, true);
                b->IgnoreCollision(a, true);
            },
            false},
        {"the body stops detecting collisions", [] {},
            [](GameObject&, GameObject& box) { box.QueryComponent<Rigidbody>()->SetDetectCollisions(false); }, false},
    };
    for (const Case& c : cases)
    {
        // Runs ahead of the objects, so a pair refused here has never been in contact.
        c.before();
        GameObject* floor = NewPhysicsTestGameObject("floor");
        floor->SetLayer(9);
        AddPhysicsTestComponent<BoxCollider>(*floor)->SetSize(Vector3f(10, 1, 10));
        GameObject* box = NewPhysicsTestGameObject("box");
        box->SetLayer(3);
        // On the floor's top face, at 0.5.
        box->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1.0f, 0));
        AddPhysicsTestComponent<BoxCollider>(*box);
        AddPhysicsTestComponent<Rigidbody>(*box);
        // Five steps, 0.1 seconds, give the kit time to form and keep a verdict for the pair
        // before it is changed.
        for (int k = 0; k < 5; ++k)
            manager.Simulate(0.02f);
        c.change(*floor, *box);
        // One second: 4.9 units of fall without the floor.
        for (int k = 0; k < 50; ++k)
            manager.Simulate(0.02f);
        // A box that loses the floor ends near 1.0 - 4.9 = -3.9; one that is held or caught is
        // back within 0.02 of 1.0.
        const float y = box->QueryComponent<Transform>()->GetPosition().y;
        if (c.rests)
            EXPECT_NEAR(y, 1.0f, 0.02f) << c.what;
        else
            EXPECT_LT(y, -3.0f) << c.what;
        DestroyObjectHighLevel(box);
        DestroyObjectHighLevel(floor);
        // Loading the defaults clears whatever the case left in the matrix, including the rule for
        // layers 4 and 9, so the next case starts from colliding layers.
        ReadStreamed(manager, defaults);
        manager.AwakeFromLoad(kDidLoadFromDisk);
    }
    EXPECT_FALSE(manager.GetIgnoreCollision(3, 9));
    if (time != nullptr)
    {
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(time);
    }
}

// One capture serves both halves: it is still empty after the two warnings, so the first line
// found later must be the info message. That one is logged below error level, while an invalid
// parameter is logged as an error.
TEST(PhysicsKitMessages, DebugAndPerformanceWarningsAreDropped)
{
    LogCapture log;
    gErrorStream.reportError(physx::PxErrorCode::eDEBUG_WARNING, "debug", "kit.cpp", 1);
    gErrorStream.reportError(physx::PxErrorCode::ePERF_WARNING, "slow", "kit.cpp", 2);
    EXPECT_TRUE(log.Lines().empty());

    gErrorStream.reportError(physx::PxErrorCode::eDEBUG_INFO, "info", "kit.cpp", 3);
    gErrorStream.reportError(physx::PxErrorCode::eINVALID_PARAMETER, "bad value", "kit.cpp", 4);
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].channel, LogType_Error);
    EXPECT_NE(lines[0].text.find("[Physics.PhysX] info"), std::string::npos);
    EXPECT_EQ(lines[1].channel, LogType_Error);
    EXPECT_NE(lines[1].text.find("[Physics.PhysX] bad value"), std::string::npos);
}

TEST(PhysicsKitMessages, ALongMessageIsCutToTheFormattingBuffer)
{
    // About twice the length that fits, so the cut must happen.
    const std::string message(20000, 'x');
    LogCapture log;
    gErrorStream.reportError(physx::PxErrorCode::eINTERNAL_ERROR, message.c_str(), "kit.cpp", 5);
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, LogType_Error);
    const std::string& text = lines[0].text;
    const size_t at = text.find("[Physics.PhysX] x");
    ASSERT_NE(at, std::string::npos);
    size_t end = at;
    // Measures the message inside the logged line. The prefix "[Physics.PhysX] " is 16 characters
    // and is stepped over whatever it contains; after it only x counts, so anything logged behind
    // the message is left out.
    while (end < text.size() && (text[end] == 'x' || end < at + 16))
        ++end;
    // 16 characters of prefix and 10223 of the message, together one short of 10240.
    EXPECT_EQ(end - at, 10239u);
}

TEST(PhysicsKitMemory, BlocksAreSixteenByteAligned)
{
    // 1 and 24 are not multiples of 16, so the alignment cannot follow from the size alone.
    for (size_t size : {1, 24, 4096})
    {
        void* block = gAllocator.allocate(size, "type", "kit.cpp", 1);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // Writes to each byte that was asked for, so a block that is too short after its start was
        // aligned has a chance to show up before it is freed.
        std::memset(block, 0xAB, size);
        gAllocator.deallocate(block);
    }
}

namespace
{
// Counts its runs and releases, and where they ran.
class CountingTask : public physx::PxBaseTask
{
public:
    // The thread id is a plain field and the counter is relaxed. Both become visible to the test
    // through release(), which the kit's contract puts after run() and which stores with release
    // order.
    void run() override
    {
        ranOn = std::this_thread::get_id();
        ran.fetch_add(1, std::memory_order_relaxed);
    }
    const char* getName() const override { return "counting"; }
    // Reference counting does nothing because the test owns the task on its stack.
    void addReference() override {}
    void removeReference() override {}
    physx::PxI32 getReference() const override { return 0; }
    // Only counts, and does not delete the task. The release order pairs with the acquire load in
    // the waiting loop.
    void release() override { released.fetch_add(1, std::memory_order_release); }

    std::atomic<int> ran{0};
    std::atomic<int> released{0};
    // Read by the test only after it has seen the release, as the field itself has no
    // synchronisation.
    std::thread::id ranOn;
};
} // namespace

TEST(PhysicsKitTasks, ASubmittedTaskRunsAndIsReleasedOnAWorker)
{
    CreateJobQueue("Physics Test Jobs", "Physics Test Worker", 2);
    // The dispatcher reports one more worker than the queue has threads.
    EXPECT_EQ(gCpuDispatcher.getWorkerCount(), JobSystem::GetJobQueueThreadCount() + 1);
    // Declared in the test's own scope, so it lives until after the queue is destroyed and no
    // worker is left holding a dead task.
    CountingTask task;
    gCpuDispatcher.submitTask(task);
    // Submitting does not wait: the main thread only polls.
    for (int spins = 0; task.released.load(std::memory_order_acquire) == 0 && spins < 100000; ++spins)
        std::this_thread::yield();
    // Exactly one run and one release: a task submitted or finished twice would fail here. If the
    // bounded loop above gives up, these checks report it and the test does not hang.
    EXPECT_EQ(task.ran.load(), 1);
    EXPECT_EQ(task.released.load(), 1);
    // Tells a real worker from a dispatcher that runs the task inside submitTask, which would
    // satisfy both counts.
    EXPECT_NE(task.ranOn, std::this_thread::get_id());
    DestroyJobQueue();
}
