// A stored mesh renderer, mesh filter or sorting group read as a file's object
// is: the first byte picks the streamed reader (plain field order) or the typed
// reader with a type tree taken from the input, the component read, whether a
// mesh waits on the game object and whether that game object is active. The component's
// references are then cleared (a file's references are checked against their
// class by the file; here they would name any object of the process), it joins
// a game object and awakes, the renderers are updated and the component writes
// itself again.
#include "Runtime/2D/Renderer/SortingGroup.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
    kReadFilter = 1 << 1,
    kWithMesh = 1 << 2,
    kActive = 1 << 3,
    kReadSortingGroup = 1 << 4,
};

const Vorla::Type* ComponentType(uint8_t mode)
{
    // The sorting group bit is tested first and wins: a byte of 0x12 has both class bits set and
    // still reads a sorting group. With neither bit set the component is a mesh renderer.
    if ((mode & kReadSortingGroup) != 0)
        return TypeOf<SortingGroup>();
    return (mode & kReadFilter) != 0 ? TypeOf<MeshFilter>() : TypeOf<MeshRenderer>();
}

void RegisterRendererClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_Mesh();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_MeshFilter();
    RegisterClass_SortingGroup();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterRendererClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        // Batch deletion may already have been set up elsewhere in the process, so it is started
        // only if it has not been.
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        return true;
    }();
    (void)ready;
}

Mesh* NewQuadMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject,
                                                    kCreateObjectDefault));
    mesh->Reset();
    // The last corner is lifted to 0.5, so the mesh is not flat and its bounds run from 0 to 0.5
    // in depth.
    const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, 1, 0.5f)};
    mesh->SetVertices(corners, 4);
    // The two triangles share the edge between corners 1 and 2 and wind the same way, so both face
    // the same side. The caller owns the mesh and has to destroy it.
    const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    return mesh;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const Vorla::Type* type = ComponentType(mode);
    Vorla::Component* component = NewFuzzComponent(type);
    // On failure the game object and the mesh do not exist yet, so only the component has to be
    // destroyed.
    if (!ReadFuzzObject(*component, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(component);
        return 0;
    }
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    component->VirtualRedirectTransfer(remap);

    // The game object starts inactive with just a transform, and the null pointer ends the list of
    // component names. Bit 3 of the first byte decides later whether it is activated.
    GameObject& go = CreateGameObjectWithHideFlags(core::string("fuzz"), false, Object::kHideFlagsNone, "Transform",
                                                   nullptr);
    Mesh* mesh = (mode & kWithMesh) != 0 ? NewQuadMesh() : nullptr;
    // For a renderer or a sorting group the mesh needs a filter of its own, added before the
    // component awakes. When the input is itself a mesh filter, no second one is added.
    if (mesh != nullptr && type != TypeOf<MeshFilter>())
        static_cast<MeshFilter*>(AddComponentUnchecked(go, TypeOf<MeshFilter>()))->SetSharedMesh(mesh);
    go.AddComponentInternal(component);
    component->AwakeFromLoad(kDidLoadFromDisk);
    // The mesh filter's own mesh reference was cleared along with the others, so the mesh is set
    // again here, after the awakening.
    if (mesh != nullptr && type == TypeOf<MeshFilter>())
        static_cast<MeshFilter*>(component)->SetSharedMesh(mesh);
    // Activation waits until the component and any mesh are in place. Without the bit, the steps
    // below run on an inactive game object.
    if ((mode & kActive) != 0)
        go.Activate();

    // A sorting group input brings no renderer along, so one is added for it to work on. It
    // arrives after the activation, unlike a renderer read from the input, which is attached
    // before it.
    if (type == TypeOf<SortingGroup>())
        AddComponentUnchecked(go, TypeOf<MeshRenderer>());
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    if (SortingGroupManager* groups = GetSortingGroupManagerPtr())
    {
        groups->Update();
        dynamic_array<SortingGroupData> records(kMemTempAlloc);
        groups->CopyTo(records);
    }
    // A mesh filter input leaves the game object without a renderer, so the query can return null.
    // The results are not used; the calls are made to run them on the settings that were read.
    if (MeshRenderer* renderer = go.QueryComponent<MeshRenderer>())
    {
        AABB box;
        renderer->GetWorldAABB(box);
        (void)renderer->GetSubsetIndex(0);
        (void)renderer->GetGlobalLayeringData(0);
    }
    // Has to come before the game object is destroyed, because the component goes with it.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*component, again);
    // The component belongs to the game object by now, so it is not destroyed separately as it is
    // after a failed read.
    DestroyObjectHighLevel(&go);
    // The renderer scene outlives this input, so queued additions and removals are applied now and
    // not left for the next run.
    GetRendererScene().ApplyPendingAddRemoveNodes();
    // The mesh is not part of the game object, so it needs its own destruction, and that comes
    // after the components that used it are gone.
    if (mesh != nullptr)
        DestroySingleObject(mesh);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    for (const Vorla::Type* type : {TypeOf<MeshRenderer>(), TypeOf<MeshFilter>(), TypeOf<SortingGroup>()})
    {
        Vorla::Component* component = NewFuzzComponent(type);
        // The cast gives null for the other classes, so each set of values reaches only its own
        // class. The mesh filter is stored with its defaults.
        if (MeshRenderer* renderer = dynamic_pptr_cast<MeshRenderer>(component))
        {
            renderer->SetMaterialCount(3);
            renderer->SetStaticBatchInfo(1, 2);
            renderer->SetSortingOrder(-7);
        }
        if (SortingGroup* group = dynamic_pptr_cast<SortingGroup>(component))
            group->SetSortingOrder(12);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*component, stored);
        // These bits must match what ComponentType tests: 0 for the renderer, 2 for the filter and
        // 16 for the sorting group. Otherwise the stored bytes would be read as another class.
        const uint8_t readFilter = type == TypeOf<MeshFilter>()     ? kReadFilter
                                   : type == TypeOf<SortingGroup>() ? kReadSortingGroup
                                                                    : 0;
        const char* name = type == TypeOf<MeshFilter>()     ? "filter"
                           : type == TypeOf<SortingGroup>() ? "sortinggroup"
                                                            : "renderer";

        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        // Adds 4 for the mesh and 8 for the active state, so the streamed seeds begin with 12, 14
        // and 28. The typed ones begin with 13, 15 and 29.
        streamed.push_back(readFilter | kWithMesh | kActive);
        streamed.insert(streamed.end(), stored.begin(), stored.end());

        TypeTree tree(kMemTempAlloc);
        SerializedFile::GenerateTypeTree(*component, tree, 0);
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        typed.push_back(readFilter | kTypedReader | kWithMesh | kActive);
        tree.BlobWrite(typed, false);
        typed.insert(typed.end(), stored.begin(), stored.end());
        // The stored bytes and the tree have been copied into the seeds, so the component is no
        // longer needed.
        DestroySingleObject(component);

        const std::string base(name);
        // With ok tested first, one failed save stops all later ones, for the remaining classes
        // too, though the loop still makes and destroys their components.
        ok = ok && SaveFuzzSeed(folder, base + "-streamed", streamed.data(), streamed.size()) &&
             SaveFuzzSeed(folder, base + "-typed", typed.data(), typed.size()) &&
             SaveFuzzSeed(folder, base + "-truncated", streamed.data(), streamed.size() / 2);
        // Reuses the same payload with only the class bits left, so this seed runs without a mesh
        // as well as inactive. It must follow the saves above, which need the first byte as it
        // was.
        streamed[0] = readFilter;
        ok = ok && SaveFuzzSeed(folder, base + "-inactive", streamed.data(), streamed.size());
    }
    return ok;
}
