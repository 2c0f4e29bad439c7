// A stored animator read as a file's object is: the first byte picks the
// streamed reader (plain field order, version 3) or the typed reader with a
// type tree taken from the input (version 3 or an older one), and whether the
// game object it joins is active. Its references are then cleared (a file's
// references are checked against their class by the file; here they would
// name any object of the process), it joins the game object and awakes, both
// update passes run once over its outputs, and it writes itself again.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Animation/AnimatorVersion2.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
    kActive = 1 << 1,
};

void RegisterAnimatorClasses()
{
    RegisterAllClasses();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_Animator();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterAnimatorClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        CreateJobQueue("Fuzz Jobs", "Fuzz Worker", 1);
        // The animator builds its graph with the director; it lives for the process.
        new DirectorManager();
        return true;
    }();
    (void)ready;
}

// Both passes over every output bound to the animator, as the director would.
void RunPasses(Animator& animator)
{
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (const BoundPlayable& entry : animator.GetBoundPlayables())
        if (AnimationPlayableOutput* output = entry.GetPlayableOutput())
            outputs.push_back(output);
    if (PlayableOutput* own = animator.GetOutputHandle().Get())
        if (outputs.empty())
            outputs.push_back(own);
    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);
}

void AppendTyped(dynamic_array<uint8_t>& out, uint8_t mode, const TypeTree& tree, const dynamic_array<uint8_t>& stored)
{
    out.push_back(mode | kTypedReader);
    tree.BlobWrite(out, false);
    out.insert(out.end(), stored.begin(), stored.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    Vorla::Component* component = NewFuzzComponent(TypeOf<Animator>());
    if (!ReadFuzzObject(*component, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(component);
        return 0;
    }
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    component->VirtualRedirectTransfer(remap);

    GameObject& go = CreateGameObjectWithHideFlags(core::string("fuzz"), false, Object::kHideFlagsNone, "Transform", nullptr);
    AddComponentUnchecked(go, TypeOf<MeshRenderer>());
    go.AddComponentInternal(component);
    component->AwakeFromLoad(kDidLoadFromDisk);
    if ((mode & kActive) != 0)
        go.Activate();
    Animator& animator = *static_cast<Animator*>(component);
    RunPasses(animator);

    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*component, again);
    DestroyObjectHighLevel(&go);
    GetDirectorManager().ProcessPlayStateChanges();
    GetDirectorManager().UpdatePlayingGraphs();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    Animator* animator = static_cast<Animator*>(NewFuzzComponent(TypeOf<Animator>()));
    animator->SetCullingMode(2);
    animator->SetUpdateMode(1);
    animator->SetApplyRootMotion(true);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(*animator, stored);

    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(kActive);
    streamed.insert(streamed.end(), stored.begin(), stored.end());

    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(*animator, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    AppendTyped(typed, kActive, tree, stored);
    DestroySingleObject(animator);

    AnimatorVersion2 old;
    old.m_CullingMode = 1;
    old.m_ApplyRootMotion = true;
    old.m_AnimatePhysics = true;
    TypeTree oldTree(kMemTempAlloc);
    {
        GenerateTypeTreeTransfer transfer(oldTree, 0, &old, sizeof(old));
        transfer.TransferWithTypeString(old, "Base", AnimatorVersion2::GetTypeString(), 0);
    }
    dynamic_array<uint8_t> oldStored(kMemTempAlloc);
    {
        MemoryCacheWriter writer(oldStored, 64);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        old.Transfer(transfer);
        cache.CompleteWriting();
    }
    dynamic_array<uint8_t> version2(kMemTempAlloc);
    AppendTyped(version2, kActive, oldTree, oldStored);

    bool ok = SaveFuzzSeed(folder, "animator-streamed", streamed.data(), streamed.size()) &&
              SaveFuzzSeed(folder, "animator-typed", typed.data(), typed.size()) &&
              SaveFuzzSeed(folder, "animator-version2", version2.data(), version2.size()) &&
              SaveFuzzSeed(folder, "animator-truncated", streamed.data(), streamed.size() / 2);
    streamed[0] = 0;
    ok = ok && SaveFuzzSeed(folder, "animator-inactive", streamed.data(), streamed.size());
    return ok;
}
