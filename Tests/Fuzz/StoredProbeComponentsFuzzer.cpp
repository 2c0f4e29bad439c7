// The stored light probe proxy volume and projector components read as a
// file's objects are: the first byte picks the class (bits 1 and up) and the
// streamed reader (plain field order) or the typed reader with a type tree
// taken from the input. The component's references are cleared, it goes on
// an inactive game object and works out what the per-frame steps would from
// its settings: a volume its box, grid and blend cells, a projector its
// matrices and frustum planes; then it writes itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    // Bit 0 belongs to the reader choice alone, so the class number starts at bit 1: a first byte
    // of 3 means the typed reader and class 1, the projector.
    kTypedReader = 1 << 0,
};

const Vorla::Type* StoredType(uint8_t mode)
{
    // The order of this table is part of the input format. With two entries, mode 0 gives the
    // volume, 2 the projector and 4 wraps round to the volume again. Swapping entries changes what
    // saved inputs mean, and adding one changes the modulus, so bytes from 4 up may pick another
    // class.
    const Vorla::Type* const types[] = {TypeOf<LightProbeProxyVolume>(), TypeOf<Projector>()};
    return types[(mode >> 1) % (sizeof(types) / sizeof(types[0]))];
}

uint8_t Selector(const Vorla::Type* type)
{
    // Inverts StoredType by trying it, so the table stays the one place that fixes the numbering.
    // Steps of 2 keep bit 0 clear, which leaves it free for the caller to set kTypedReader. For
    // the projector, mode 0 yields the volume, mode 2 matches and 2 is returned.
    for (uint8_t mode = 0; mode < 64; mode += 2)
        if (StoredType(mode) == type)
            return mode;
    // A type that is not in the table gets the same byte as the volume, so a new class must join
    // the table before seeds are written for it.
    return 0;
}

void RegisterProbeComponentClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_LightProbeProxyVolume();
    RegisterClass_Projector();
}

void Prepare()
{
    // The initialiser of a function-local static runs on the first call only, so the registration
    // happens once per process although every input calls Prepare.
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterProbeComponentClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        return true;
    }();
    (void)ready;
}

// What the manager's update would make of the volume, without textures.
void WorkOutVolume(LightProbeProxyVolume& volume)
{
    LightProbeProxyVolumeManager manager;
    manager.UpdateBoundingBox(volume);
    manager.UpdateResolution(volume);
    LightProbeProxyVolumeSample sample;
    volume.GetRenderData(sample);
    LightProbeContext context;
    dynamic_array<BlendProbesJobInput*> inputs(kMemTempAlloc);
    // The list only holds pointers. The inputs behind them are separate allocations that this
    // function has to free, with the kMemTempJobAlloc label and not the label of the list, since
    // no job is started here that would take them over.
    PrepareBlendJobInputs(volume, context, -1, nullptr, nullptr, inputs);
    for (BlendProbesJobInput* input : inputs)
        VORLA_DELETE(input, kMemTempJobAlloc);
}

void WorkOutProjector(const Projector& projector)
{
    ProjectorRenderSettings settings;
    projector.SetupProjectorSettings(nullptr, settings);
    Plane planes[6];
    ExtractProjectionPlanes(settings.frustumMatrix, planes);
    // A write to a volatile must be carried out, so the compiler cannot drop the plane and matrix
    // values as unused.
    volatile float sink = planes[5].distance + settings.clipMatrix.Get(0, 3);
    (void)sink;
}

void AppendTyped(dynamic_array<uint8_t>& out, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    // Holds the place of the first byte, which the caller overwrites through typed[0]. That index
    // is right only while the array is empty on entry. The tree follows, then the object's data.
    out.push_back(0);
    tree.BlobWrite(out, false);
    out.insert(out.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    Vorla::Component* component = NewFuzzComponent(StoredType(mode));
    // With a single input byte the reader gets a length of 0. On failure the component is not on a
    // game object yet, so it is destroyed by itself.
    if (!ReadFuzzObject(*component, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(component);
        return 0;
    }
    // Declared before the transfer that keeps its address, so it outlives it. The ids read from
    // the input are replaced before any later step could follow them to an unrelated live object.
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    component->VirtualRedirectTransfer(remap);

    // On a game object that never activates, so no manager sees it.
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    Transform* transform = static_cast<Transform*>(
        Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    go->AddComponentInternal(transform);
    go->AddComponentInternal(component);
    // StoredType yields just these two classes, so exactly one of the two casts succeeds for each
    // input.
    if (LightProbeProxyVolume* volume = dynamic_pptr_cast<LightProbeProxyVolume>(component))
        WorkOutVolume(*volume);
    if (const Projector* projector = dynamic_pptr_cast<Projector>(component))
        WorkOutProjector(*projector);
    // The bytes are thrown away. The write is run for its own sake, on the state the work-out
    // steps leave behind.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*component, again);

    // The three objects are destroyed one by one, so the game object must first forget the other
    // two. Otherwise its list would still point at a dead component and transform when its own
    // turn comes last.
    go->GetComponentContainerInternal().clear();
    DestroySingleObject(component);
    DestroySingleObject(transform);
    DestroySingleObject(go);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    auto* volume = static_cast<LightProbeProxyVolume*>(NewFuzzComponent(TypeOf<LightProbeProxyVolume>()));
    // This volume sets the box fields and keeps the default resolution mode, while the next one
    // sets the resolution and keeps the default box mode.
    volume->m_BoundingBoxMode = LightProbeProxyVolume::kBoundsCustom;
    volume->m_CustomBoxSize = Vector3f(3, 5, 6);
    volume->m_ProbeDensity = 1.0f;
    auto* fixed = static_cast<LightProbeProxyVolume*>(NewFuzzComponent(TypeOf<LightProbeProxyVolume>()));
    fixed->m_ResolutionMode = LightProbeProxyVolume::kResolutionCustom;
    fixed->m_FixedResolution[0] = 64;
    fixed->m_FixedResolution[1] = 13;
    fixed->m_ProbePositionMode = LightProbeProxyVolume::kProbePositionCellCenter;
    auto* projector = static_cast<Projector*>(NewFuzzComponent(TypeOf<Projector>()));
    projector->m_FieldOfView = 30.0f;
    projector->m_AspectRatio = 1.5f;
    projector->m_IgnoreLayers = 1u << 3;
    auto* orthographic = static_cast<Projector*>(NewFuzzComponent(TypeOf<Projector>()));
    orthographic->m_Orthographic = true;
    orthographic->m_OrthographicSize = 3.0f;
    const std::pair<Object*, const char*> seeds[] = {
        {volume, "volume-custom-box"}, {fixed, "volume-fixed"}, {projector, "projector"},
        {orthographic, "projector-orthographic"}};
    for (const auto& [object, name] : seeds)
    {
        // Gives 0 for the volumes and 2 for the projectors, so their typed seeds begin with 1 and
        // 3.
        const uint8_t which = Selector(object->GetType());
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*object, stored);
        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        streamed.push_back(which);
        streamed.insert(streamed.end(), stored.begin(), stored.end());
        TypeTree tree(kMemTempAlloc);
        // The tree comes from the same object that wrote the stored bytes, so the typed seed
        // describes its own data correctly.
        SerializedFile::GenerateTypeTree(*object, tree, 0);
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        AppendTyped(typed, tree, stored);
        typed[0] = uint8_t(which | kTypedReader);
        // Having ok last means every object still tries to save after an earlier one failed, while
        // the earlier failure is kept in the result. Within one object, the first failed save
        // skips the others.
        ok = SaveFuzzSeed(folder, std::string(name) + "-streamed", streamed.data(), streamed.size()) &&
             SaveFuzzSeed(folder, std::string(name) + "-typed", typed.data(), typed.size()) &&
             SaveFuzzSeed(folder, std::string(name) + "-truncated", streamed.data(), streamed.size() / 2) && ok;
        DestroySingleObject(object);
    }
    return ok;
}
