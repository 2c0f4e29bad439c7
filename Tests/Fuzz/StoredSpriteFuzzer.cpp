// A stored sprite (with its render data and mesh) read as a file's object is:
// the first byte picks the streamed reader (plain field order) or the typed
// reader with a type tree taken from the input. Its references are then
// cleared (a file's references are checked against their class by the file;
// here they would name any object of the process), and it wakes, answers its
// geometry queries, traces its outline from its mesh and writes itself again.
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
};

void RegisterSpriteClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Sprite();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterSpriteClasses);
        return true;
    }();
    (void)ready;
}

Sprite* NewSprite()
{
    Sprite* sprite = static_cast<Sprite*>(
        Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    sprite->Reset();
    return sprite;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    Sprite* sprite = NewSprite();
    if (ReadFuzzObject(*sprite, data + 1, size - 1, (data[0] & kTypedReader) != 0))
    {
        ClearFuzzReferences clear;
        RemapPPtrTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&clear);
        sprite->VirtualRedirectTransfer(remap);
        sprite->AwakeFromLoad(kDidLoadFromDisk);
        (void)sprite->GetBounds(Vector2f(0, 0), true, false);
        (void)sprite->GetPadding();
        (void)sprite->GetOuterUVs();
        (void)sprite->GetInnerUVs();
        SpriteOutlines outlines;
        sprite->GenerateOutline(0.5f, 0, true, outlines, -1);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        StoreFuzzObject(*sprite, again);
    }
    DestroySingleObject(sprite);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    Sprite* sprite = NewSprite();
    sprite->SetName("seed");
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.GenerateQuadMesh(Rectf(0, 0, 32, 16), Vector2f(4, 2), 100);
    sprite->GetAtlasTags().push_back(core::string("ui"));
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(*sprite, stored);

    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(0);
    streamed.insert(streamed.end(), stored.begin(), stored.end());

    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(*sprite, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(kTypedReader);
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    DestroySingleObject(sprite);

    return SaveFuzzSeed(folder, "streamed", streamed.data(), streamed.size()) &&
           SaveFuzzSeed(folder, "typed", typed.data(), typed.size()) &&
           SaveFuzzSeed(folder, "truncated", streamed.data(), streamed.size() / 2) &&
           SaveFuzzSeed(folder, "typed-truncated", typed.data(), typed.size() * 3 / 4);
}
