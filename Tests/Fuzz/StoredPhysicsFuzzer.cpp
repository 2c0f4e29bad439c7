// A stored physics manager, box collider or rigid body read as a file's
// object is: the first byte picks the streamed reader (plain field order) or
// the typed reader with a type tree taken from the input (older versions come
// this way), the class read, whether the game object is active and whether a
// body (for a collider) or a collider (for a body) shares it. The object's
// references are cleared, it awakes (the manager in its context slot, the
// component on a game object), one physics step runs and the object writes
// itself again.
#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>

namespace
{
// Turns a mode byte and its payload into a physics manager or a component, runs one step on it and
// stores it again. ClassOf picks the type, and FuzzManager or FuzzComponent then reads, builds a
// small scene, steps and tears it down. Prepare leaves one default manager in the context slot.
// Component runs simulate under it, and manager runs replace it for a while and must put it back,
// or later inputs would start from different settings. Seeds come from live objects for the
// current layout and from the Version1 structs for older ones.
enum : uint8_t
{
    kTypedReader = 1 << 0,
    // Bits 1-2: 0 manager, 1 box collider, 2 and 3 rigid body.
    kClassShift = 1,
    // The mask covers both class bits in place, without shifting them down. Mode 26, for example,
    // is 2 + 8 + 16: the streamed reader, a box collider, active and with a partner.
    kClassMask = 3 << 1,
    kActive = 1 << 3,
    kWithPartner = 1 << 4,
};

constexpr uint8_t kManagerClass = 0 << kClassShift;
constexpr uint8_t kBoxClass = 1 << kClassShift;
constexpr uint8_t kBodyClass = 2 << kClassShift;

// Created once in Prepare and kept in the time manager slot from then on, since every step depends
// on it.
TimeManager* s_Time = nullptr;

void RegisterPhysicsClasses()
{
    RegisterAllClasses();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_Rigidbody();
}

PhysicsManager* NewManager()
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(
        TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset gives the fields their defaults, which remain wherever a read doesn't supply a value.
    manager->Reset();
    return manager;
}

void Prepare()
{
    // The static runs this setup once per process, so later inputs share the job queue and both
    // managers.
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterPhysicsClasses);
        // The order matters: the message handler exists before the types initialize, and callbacks
        // are resolved only after the types have had the chance to register theirs.
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        // The step runs as jobs and reads the fixed clock.
        CreateJobQueue("Fuzz Physics Jobs", "Fuzz Physics Worker", 1);
        s_Time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        s_Time->Reset();
        SetManagerPtrInContext(kTimeManager, s_Time);
        // This is the baseline manager. It goes into its slot before it awakes, and FuzzManager
        // later finds it there as the one to restore.
        PhysicsManager* manager = NewManager();
        SetManagerPtrInContext(kPhysicsManager, manager);
        manager->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return true;
    }();
    (void)ready;
}

const Vorla::Type* ClassOf(uint8_t mode)
{
    // The masked values are 0, 2, 4 and 6. The last two share the default, so every mode byte
    // yields a type.
    switch (mode & kClassMask)
    {
        case kManagerClass: return TypeOf<PhysicsManager>();
        case kBoxClass: return TypeOf<BoxCollider>();
        default: return TypeOf<Rigidbody>();
    }
}

// Walks the object's references with a remapping transfer that passes each id to the functor. It
// has to run after the read and before awaking, while the ids from the input are still unused.
void ClearReferences(Object& object)
{
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    object.VirtualRedirectTransfer(remap);
}

void Step()
{
    // Simulates on whichever manager is in the context slot, so a manager under test has to be
    // installed before this is called.
    GetPhysicsManager().Simulate(0.02f);
}

void FuzzManager(const uint8_t* data, size_t size, bool typed)
{
    // The new manager stays out of the slot until its read has succeeded, so a failed read leaves
    // the baseline untouched.
    PhysicsManager* manager = NewManager();
    if (!ReadFuzzObject(*manager, data, size, typed))
    {
        DestroySingleObject(manager);
        return;
    }
    ClearReferences(*manager);
    manager->CheckConsistency();
    // Fetched before the slot is overwritten, because the baseline is needed again at the end.
    PhysicsManager* previous = GetPhysicsManagerPtr();
    // Installed before it awakes and before the scene is made, so the floor and box are created
    // under the settings just read.
    SetManagerPtrInContext(kPhysicsManager, manager);
    manager->AwakeFromLoad(kDidLoadFromDisk);

    // A falling box on a static floor under the read settings.
    GameObject& floor = CreateGameObjectWithHideFlags(core::string("floor"), true, Object::kHideFlagsNone,
                                                      "Transform", "BoxCollider", nullptr);
    GameObject& box = CreateGameObjectWithHideFlags(core::string("box"), true, Object::kHideFlagsNone, "Transform",
                                                    "Rigidbody", "BoxCollider", nullptr);
    // With unit cubes, the box's underside is at 0.4 and the top of the floor at 0.5, so the two
    // already overlap by 0.1 and the single step has a contact to handle.
    box.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0.9f, 0));
    Step();

    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*manager, again);
    // The scene goes while the manager it was simulated under is still installed.
    DestroyObjectHighLevel(&box);
    DestroyObjectHighLevel(&floor);
    // Back to the settings every other input starts from.
    SetManagerPtrInContext(kPhysicsManager, previous);
    // Putting the pointer back isn't enough: the baseline awakes again to apply its own settings
    // over those of the manager just tested. That manager is destroyed only once it is out of the
    // slot.
    previous->AwakeFromLoad(kDidLoadFromDisk);
    DestroySingleObject(manager);
}

void FuzzComponent(const Vorla::Type* type, uint8_t mode, const uint8_t* data, size_t size)
{
    // The component belongs to no game object yet, so the failure path can destroy it directly.
    // Once it has been added below, it goes with its game object and must not be destroyed
    // separately.
    Vorla::Component* component = NewFuzzComponent(type);
    if (!ReadFuzzObject(*component, data, size, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(component);
        return;
    }
    ClearReferences(*component);
    component->CheckConsistency();

    // Created inactive so that the component is attached and awakes first. Activation is a
    // separate, later step that depends on the mode.
    GameObject& go = CreateGameObjectWithHideFlags(core::string("fuzz"), false, Object::kHideFlagsNone, "Transform",
                                                   nullptr);
    go.QueryComponent<Transform>()->SetPosition(Vector3f(0, 2, 0));
    // A floor to land on.
    GameObject& floor = CreateGameObjectWithHideFlags(core::string("floor"), true, Object::kHideFlagsNone,
                                                      "Transform", "BoxCollider", nullptr);
    const bool body = type == TypeOf<Rigidbody>();
    // For a body, the partner collider is already on the game object when the body is added and
    // awakes. For a collider the order is reversed further down: the body arrives after the
    // collider has awoken. The two modes thus cover both orders.
    if ((mode & kWithPartner) != 0 && body)
        AddComponentUnchecked(go, TypeOf<BoxCollider>());
    go.AddComponentInternal(component);
    component->AwakeFromLoad(kDidLoadFromDisk);
    if ((mode & kWithPartner) != 0 && !body)
        AddComponentUnchecked(go, TypeOf<Rigidbody>());
    // Activation comes after the partner is in place, so both components become active together.
    // Without the bit, the step runs with the game object inactive.
    if ((mode & kActive) != 0)
        go.Activate();

    // This is either the body that was read or the partner of a collider. A collider without a
    // partner has none, hence the check.
    if (Rigidbody* rigidbody = go.QueryComponent<Rigidbody>())
    {
        rigidbody->AddForce(Vector3f(1, 2, 3), 2);
        rigidbody->SetVelocity(rigidbody->GetVelocity());
    }
    Step();
    // A body read without a partner has no collider, so there may be nothing to ask for bounds.
    if (Collider* collider = go.QueryComponent<Collider>())
        (void)collider->GetBounds();

    dynamic_array<uint8_t> again(kMemTempAlloc);
    // Stored after the step, so the writer sees the component as the simulation left it, and
    // before the game object that owns it is destroyed.
    StoreFuzzObject(*component, again);
    DestroyObjectHighLevel(&go);
    DestroyObjectHighLevel(&floor);
}

// Seeds of older versions come from these structs, in their old field order.
struct ManagerVersion1
{
    Vector3f m_Gravity{0, -9.81f, 0};
    float m_BounceThreshold = 2.0f, m_SleepThreshold = 0.005f, m_DefaultContactOffset = 0.01f;
    int m_DefaultSolverIterations = 0, m_DefaultSolverVelocityIterations = 300;
    bool m_QueriesHitBackfaces = false, m_RaycastsHitTriggers = true, m_EnablePCM = true;
    // Chooses the layout and is passed to SetVersion, but it is not stored as a field of its own.
    int version = 1;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
        transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
        transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        // The same bool sits in the same position in either version and only its name differs, so
        // a reader has to match it by the name in the tree.
        transfer.Transfer(m_RaycastsHitTriggers, version == 1 ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
        if (version == 3)
            transfer.Transfer(m_EnablePCM, "m_EnablePCM");
        // Version 1 has two bools here and pads with two bytes. Version 3 has three and pads with
        // one. After 32 bytes of vector, floats and ints, both records end at 36.
        transfer.Align();
    }
};

struct BoxColliderVersion1
{
    PPtr<Object> m_GameObject;
    PPtr<Object> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    Vector3f m_Extents{1, 2, 3};
    Vector3f m_Center{0, 0.5f, 0};
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        // The member is a plain PPtr<Object>, so the type string is given explicitly to make the
        // tree name the material type instead.
        transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicMaterial>");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Two one-byte bools precede this, so two bytes of padding put the vectors on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_Extents, "m_Extents");
        transfer.Transfer(m_Center, "m_Center");
    }
};

struct RigidbodyVersion1
{
    PPtr<Object> m_GameObject;
    float m_Mass = 0, m_Drag = 0.5f, m_AngularDrag = 0.05f;
    bool m_UseGravity = true, m_IsKinematic = false;
    uint8_t m_Interpolate = 1;
    bool m_FreezeRotation = true;
    int m_CollisionDetection = 1;
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_UseGravity, "m_UseGravity");
        transfer.Transfer(m_IsKinematic, "m_IsKinematic");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
        // The four one-byte fields above already fill four bytes, so no padding is added when they
        // start aligned.
        transfer.Align();
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    }
};

// A typed seed of an old struct: its tree blob, then its fields streamed.
template<class T>
void OldSeed(T& value, uint8_t mode, dynamic_array<uint8_t>& out)
{
    TypeTree tree(kMemTempAlloc);
    {
        // The generator has its own scope, so it is finished and gone before the tree is written
        // out.
        GenerateTypeTreeTransfer transfer(tree, 0, &value, sizeof(T));
        transfer.TransferWithTypeString(value, "Base", T::GetTypeString(), 0);
    }
    // The typed bit is set whatever the caller passes, because the old layout is described only by
    // the tree that follows.
    out.push_back(mode | kTypedReader);
    tree.BlobWrite(out, false);
    dynamic_array<uint8_t> fields(kMemTempAlloc);
    MemoryCacheWriter fieldWriter(fields, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(fieldWriter);
    // The same Transfer that described the tree now writes the values, so the two have matching
    // field order. A change to value between the passes could break that.
    value.Transfer(transfer);
    cache.CompleteWriting();
    out.insert(out.end(), fields.begin(), fields.end());
}

// Makes four seeds from one object, with mode giving only the class bits. The streamed and
// truncated seeds are active without a partner, the typed one is active with a partner, and the
// last is inactive with a partner.
bool SaveCurrentSeeds(const std::string& folder, const char* name, Object& object, uint8_t mode)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(object, stored);
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(mode | kActive);
    streamed.insert(streamed.end(), stored.begin(), stored.end());
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(mode | kTypedReader | kActive | kWithPartner);
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    const std::string base(name);
    bool ok = SaveFuzzSeed(folder, base + "-streamed", streamed.data(), streamed.size()) &&
              SaveFuzzSeed(folder, base + "-typed", typed.data(), typed.size()) &&
              SaveFuzzSeed(folder, base + "-truncated", streamed.data(), streamed.size() / 2);
    // Only the mode byte changes, so the stored fields are reused. This must follow the saves
    // above, which need the active bit in that byte.
    streamed[0] = mode | kWithPartner;
    return ok && SaveFuzzSeed(folder, base + "-inactive", streamed.data(), streamed.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const Vorla::Type* type = ClassOf(mode);
    // The manager path is passed only the typed flag, so the active and partner bits have no
    // effect on it.
    if (type == TypeOf<PhysicsManager>())
        FuzzManager(data + 1, size - 1, (mode & kTypedReader) != 0);
    else
        FuzzComponent(type, mode, data + 1, size - 1);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;

    PhysicsManager* manager = NewManager();
    manager->SetGravity(Vector3f(0, -20, 0));
    ok = ok && SaveCurrentSeeds(folder, "manager7", *manager, kManagerClass);
    DestroySingleObject(manager);
    // These two versions cover both names of the trigger field and the layouts with and without
    // m_EnablePCM.
    for (int version : {1, 3})
    {
        ManagerVersion1 old;
        old.version = version;
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        OldSeed(old, kManagerClass, seed);
        ok = ok && SaveFuzzSeed(folder, "manager" + std::to_string(version), seed.data(), seed.size());
    }

    Vorla::Component* box = NewFuzzComponent(TypeOf<BoxCollider>());
    static_cast<BoxCollider*>(box)->SetSize(Vector3f(1, -2, 1));
    ok = ok && SaveCurrentSeeds(folder, "box2", *box, kBoxClass);
    // The component was never added to a game object, so it is destroyed on its own.
    DestroySingleObject(box);
    {
        BoxColliderVersion1 old;
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // The bits are 2 + 8 + 16 = 26, and OldSeed adds the typed bit, so the seed starts with
        // 27.
        OldSeed(old, kBoxClass | kActive | kWithPartner, seed);
        ok = ok && SaveFuzzSeed(folder, "box1", seed.data(), seed.size());
    }

    Vorla::Component* body = NewFuzzComponent(TypeOf<Rigidbody>());
    static_cast<Rigidbody*>(body)->SetMass(2.0f);
    // The current layout takes a set of constraint flags, where RigidbodyVersion1 has a single
    // m_FreezeRotation bool.
    static_cast<Rigidbody*>(body)->SetConstraints(kFreezePositionX | kFreezeRotationZ);
    static_cast<Rigidbody*>(body)->SetInterpolation(kInterpolate);
    ok = ok && SaveCurrentSeeds(folder, "body2", *body, kBodyClass);
    DestroySingleObject(body);
    {
        RigidbodyVersion1 old;
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        OldSeed(old, kBodyClass | kActive | kWithPartner, seed);
        // As ok is tested first, a failed save skips the later ones, and the result is false.
        ok = ok && SaveFuzzSeed(folder, "body1", seed.data(), seed.size());
    }
    return ok;
}
