// A stored canvas, canvas renderer or canvas group read as a file's object
// is: the first byte picks the streamed reader (plain field order) or the
// typed reader with a type tree taken from the input, the component read, and
// whether it sits under a canvas. The component's references are then
// cleared (a file's references are checked against their class by the file;
// here they would name any object of the process), it joins a game object
// with a rect transform, awakes, checks its consistency, the canvases update
// as in a frame and the component writes itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
    kReadRenderer = 1 << 1,
    kReadGroup = 1 << 2,
    kUnderCanvas = 1 << 3,
};

const Vorla::Type* ComponentType(uint8_t mode)
{
    if ((mode & kReadGroup) != 0)
        return TypeOf<UI::CanvasGroup>();
    return (mode & kReadRenderer) != 0 ? TypeOf<UI::CanvasRenderer>() : TypeOf<UI::Canvas>();
}

void RegisterCanvasClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_Mesh();
    UI::RegisterClass_Canvas();
    UI::RegisterClass_CanvasRenderer();
    UI::RegisterClass_CanvasGroup();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterCanvasClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    Vorla::Component* component = NewFuzzComponent(ComponentType(mode));
    if (!ReadFuzzObject(*component, data + 1, size - 1, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(component);
        return 0;
    }
    ClearFuzzReferences clear;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&clear);
    component->VirtualRedirectTransfer(remap);

    GameObject& root = CreateGameObjectWithHideFlags(core::string("root"), false, Object::kHideFlagsNone, "RectTransform",
                                                     nullptr);
    if ((mode & kUnderCanvas) != 0)
        AddComponentUnchecked(root, TypeOf<UI::Canvas>());
    GameObject& go = CreateGameObjectWithHideFlags(core::string("fuzz"), false, Object::kHideFlagsNone, "RectTransform",
                                                   nullptr);
    go.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    go.AddComponentInternal(component);
    component->AwakeFromLoad(kDidLoadFromDisk);
    component->CheckConsistency();
    root.Activate();
    go.Activate();
    if (UI::CanvasManager* manager = UI::GetCanvasManagerPtr())
    {
        manager->UpdateCanvasRectTransform();
        manager->UpdateRootCanvases();
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*component, again);
    DestroyObjectHighLevel(&go);
    DestroyObjectHighLevel(&root);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    for (const Vorla::Type* type : {TypeOf<UI::Canvas>(), TypeOf<UI::CanvasRenderer>(), TypeOf<UI::CanvasGroup>()})
    {
        Vorla::Component* component = NewFuzzComponent(type);
        if (UI::Canvas* canvas = dynamic_pptr_cast<UI::Canvas>(component))
        {
            canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
            canvas->SetPixelPerfect(true);
            canvas->SetSortingOrder(5);
            canvas->SetSortingBucketNormalizedSize(0.25f);
        }
        if (UI::CanvasGroup* group = dynamic_pptr_cast<UI::CanvasGroup>(component))
            group->SetAlpha(0.5f);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*component, stored);
        const uint8_t which = type == TypeOf<UI::CanvasRenderer>() ? kReadRenderer
                              : type == TypeOf<UI::CanvasGroup>() ? kReadGroup
                                                                  : 0;
        const char* name = type == TypeOf<UI::CanvasRenderer>() ? "renderer"
                           : type == TypeOf<UI::CanvasGroup>() ? "group"
                                                               : "canvas";
        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        streamed.push_back(which | kUnderCanvas);
        streamed.insert(streamed.end(), stored.begin(), stored.end());

        TypeTree tree(kMemTempAlloc);
        SerializedFile::GenerateTypeTree(*component, tree, 0);
        dynamic_array<uint8_t> typed(kMemTempAlloc);
        typed.push_back(which | kTypedReader | kUnderCanvas);
        tree.BlobWrite(typed, false);
        typed.insert(typed.end(), stored.begin(), stored.end());
        DestroySingleObject(component);

        const std::string base(name);
        ok = ok && SaveFuzzSeed(folder, base + "-streamed", streamed.data(), streamed.size()) &&
             SaveFuzzSeed(folder, base + "-typed", typed.data(), typed.size()) &&
             SaveFuzzSeed(folder, base + "-truncated", streamed.data(), streamed.size() / 2);
        streamed[0] = which;
        ok = ok && SaveFuzzSeed(folder, base + "-alone", streamed.data(), streamed.size());
    }
    return ok;
}
