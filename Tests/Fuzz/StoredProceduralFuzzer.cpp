// A stored procedural material or texture read as a file's object is: byte 0
// picks the class (bit 1) and the reader (bit 0: typed, with a type tree
// taken from the input). References are cleared, a texture's stored pixels are
// extracted, the object wakes without a procedural system, and it writes itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
    kTexture = 1 << 1,
};

void RegisterProceduralClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterProceduralClasses);
        return true;
    }();
    (void)ready;
}

template<class T>
T* NewObject()
{
    // The class has to be registered before it can be produced, so Prepare must run ahead of any
    // call. The caller owns the object and destroys it.
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

void Seeds(Object& object, uint8_t kind, const char* name, std::vector<std::string>& seeds)
{
    // The object is stored once, and all three seeds share those bytes: streamed, typed and the
    // first half of the streamed one. The object is neither changed nor destroyed here, so the
    // caller can alter it and call again. The name only labels the call and does not reach the
    // seeds.
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(object, stored);
    // The count comes first in this constructor, so a kind of 0 gives a string of one zero byte
    // and not an empty one. The reader flag stays clear, which marks the streamed form.
    std::string streamed(1, char(kind));
    streamed.append(stored.begin(), stored.end());
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(uint8_t(kind | kTypedReader));
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    seeds.push_back(streamed);
    seeds.push_back(std::string(typed.begin(), typed.end()));
    seeds.push_back(streamed.substr(0, streamed.size() / 2));
    (void)name;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1)
        return 0;
    // Both arms are cast to Object because pointers to the two classes do not convert to each
    // other.
    Object* object = (data[0] & kTexture) != 0 ? static_cast<Object*>(NewObject<ProceduralTexture>())
                                               : static_cast<Object*>(NewObject<ProceduralMaterial>());
    // A failed read skips straight to the destruction below, so both outcomes share one way out.
    if (ReadFuzzObject(*object, data + 1, size - 1, (data[0] & kTypedReader) != 0))
    {
        ClearFuzzReferences clear;
        RemapPPtrTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&clear);
        object->VirtualRedirectTransfer(remap);
        // Stored baked bytes are read back before the awakening uploads and drops them.
        if (object->Is<ProceduralTexture>())
        {
            ProceduralTexture* texture = static_cast<ProceduralTexture*>(object);
            // Sized for the larger of the two images: 4 rows of 16 bytes make 64. The second image
            // has 3 pixels of 3 bytes, so 9 bytes in each 12-byte row, and its 2 rows take 24
            // bytes of the same buffer. Nothing reads the pixels afterwards.
            uint8_t pixels[4 * 4 * 4];
            ImageReference destination(4, 4, 16, kTexFormatRGBA32, pixels);
            // This call asks for a plain copy, while the second asks for a scaled one into another
            // size and pixel format.
            texture->ExtractImageImpl(&destination, ImageReference::BLIT_COPY, false, 0);
            ImageReference other(3, 2, 12, kTexFormatRGB24, pixels);
            texture->ExtractImageImpl(&other, ImageReference::BLIT_BILINEAR_SCALE, false, 0);
        }
        object->AwakeFromLoad(kDidLoadFromDisk);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        StoreFuzzObject(*object, again);
    }
    DestroySingleObject(object);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    std::vector<std::string> seeds;
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    material->SetName("bricks");
    SubstanceInput input;
    input.name = "$outputsize";
    input.internalType = 8;
    input.enumValues.push_back({3, core::string("three")});
    // One enum value and one altered texture id give the nested containers of the input an element
    // each.
    input.alteredTexturesUID.insert(7);
    material->GetInputs().push_back(input);
    Seeds(*material, 0, "material", seeds);
    ProceduralTexture* texture = NewObject<ProceduralTexture>();
    // Sixteen bytes are exactly one 2 by 2 image at 4 bytes a pixel. The bytes after the first
    // four are zero.
    const uint8_t baked[16] = {1, 2, 3, 4};
    texture->SetBakedData(ProceduralTexture::TextureParameters{2, 2, 1, kTexFormatRGBA32}, baked, sizeof(baked));
    Seeds(*texture, kTexture, "texture", seeds);
    // A raw output, then one whose stored size claims more than its bytes.
    texture->GetProceduralData().format = 1;
    Seeds(*texture, kTexture, "raw texture", seeds);
    // A 64 by 64 image at 4 bytes a pixel needs 16384 bytes, but the length passed is still 16.
    texture->SetBakedData(ProceduralTexture::TextureParameters{64, 64, 1, kTexFormatRGBA32}, baked, sizeof(baked));
    Seeds(*texture, kTexture, "short texture", seeds);
    // The seeds are string copies, so the objects can go before the 12 seeds, three for each of
    // the four calls, are saved.
    DestroySingleObject(texture);
    DestroySingleObject(material);
    return SaveFuzzSeeds(folder, seeds);
}
