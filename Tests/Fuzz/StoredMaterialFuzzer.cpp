// A stored material read as a file's object is: the first byte picks the
// streamed reader (plain field order) or the typed reader with a type tree
// taken from the input (old sheet versions, missing and retyped fields).
// The material then awakes, checksums and writes itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
// Reads a Material from fuzz input through one of two readers, then awakes it, computes its CRC
// and stores it, and builds the matching seeds. The input is a mode byte followed by field bytes,
// with a type tree blob in front of them in typed mode. Both readers fill the same freshly reset
// object and join the same path afterwards. Store serves the run and the seeds alike, so the seeds
// have the field order that the material itself writes.
void RegisterMaterialClasses()
{
    RegisterAllClasses();
    RegisterClass_Shader();
    RegisterClass_Material();
}

Material* NewMaterial()
{
    return static_cast<Material*>(
        Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemMaterial, kCreateObjectDefault));
}

void Store(Material& material, dynamic_array<uint8_t>& out)
{
    MemoryCacheWriter writer(out, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    material.VirtualRedirectTransfer(transfer);
    // Completing the cached writer comes before any use of out, since the last bytes may still be
    // in its cache.
    cache.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    InitializeFuzzObjectModel(&RegisterMaterialClasses);
    if (size < 1)
        return 0;
    Material* material = NewMaterial();
    material->Reset();
    const uint8_t* cursor = data + 1;
    // Bit 0 alone chooses the reader, and the other bits of the first byte are ignored.
    if ((data[0] & 1) == 0)
    {
        // An input of one byte gives length 0, so the reader starts on an empty range.
        const size_t length = size - 1;
        MemoryCacheReader reader(cursor, length, 64);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, length);
        material->VirtualRedirectTransfer(transfer);
        cache.End();
    }
    else
    {
        TypeTree tree(kMemTempAlloc);
        // BlobRead moves cursor past the tree it parsed. If it fails there is no layout to read
        // by, so the material is destroyed unread.
        if (!tree.BlobRead(cursor, data + size, 17, false))
        {
            DestroySingleObject(material);
            return 0;
        }
        // What remains after the tree is the field data. With 100 bytes of input and a 59-byte
        // tree, cursor is at offset 60 and length is 40.
        const size_t length = size_t(data + size - cursor);
        MemoryCacheReader reader(cursor, length, 64);
        SafeBinaryRead transfer;
        // The reader works from the tree's root, so tree has to stay alive until the transfer is
        // done.
        CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0, kMemTempAlloc);
        cache.InitRead(reader, 0, length);
        material->VirtualRedirectTransfer(transfer);
        cache.End();
    }
    material->AwakeFromLoad(kDidLoadFromDisk);
    (void)material->ComputeCRC();
    dynamic_array<uint8_t> again(kMemTempAlloc);
    Store(*material, again);
    DestroySingleObject(material);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    InitializeFuzzObjectModel(&RegisterMaterialClasses);
    Material* material = NewMaterial();
    material->Reset();
    material->SetName("seed");
    material->EnableKeyword(core::string("FUZZ_A"));
    material->SetOverrideTag(shadertag::GetShaderTagID(core::string("RenderType")),
                             shadertag::GetShaderTagID(core::string("Opaque")));
    material->GetSavedProperties().m_Floats[Lumaq::FastPropertyName("_Glossiness")] = 0.5f;
    material->GetSavedProperties().m_Colors[Lumaq::FastPropertyName("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    // The subscript alone inserts a default texture entry, so the floats, colors and textures each
    // have something stored.
    material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName("_MainTex")];

    dynamic_array<uint8_t> stored(kMemTempAlloc);
    Store(*material, stored);
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    streamed.push_back(0);
    streamed.insert(streamed.end(), stored.begin(), stored.end());

    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(*material, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(1);
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    // The arrays hold their own copies of the bytes, so the material can go before the seeds are
    // saved.
    DestroySingleObject(material);
    return SaveFuzzSeed(folder, "streamed", streamed.data(), streamed.size()) &&
           SaveFuzzSeed(folder, "typed", typed.data(), typed.size()) &&
           SaveFuzzSeed(folder, "truncated", streamed.data(), streamed.size() / 2);
}
