// A serialized file parsed from the bytes, and every object of the test class
// in it read. Any result is fine; a crash or a sanitizer report is not.
// Seeds: files written by the Tools writer with and without type trees, in
// both byte orders, and each cut short.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeFuzzObjectModel();
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    // A result of 0 means the file was parsed. On any other result the objects are skipped, but
    // the file is still released below.
    if (file->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(data, size, 512), 0) == 0)
    {
        for (const auto& entry : file->GetObjects())
        {
            // Objects of other types are passed over, because the object produced below is always
            // a SerializeTestAsset.
            if (file->GetTypeIfExists(entry.first) != TypeOf<SerializeTestAsset>())
                continue;
            // Each entry gets an object of its own, destroyed in the same pass, so a file with
            // many entries does not pile up objects.
            Object* object = Object::Produce(TypeOf<SerializeTestAsset>(), TypeOf<SerializeTestAsset>(), 0, kMemTempAlloc,
                                             kCreateObjectDefault);
            bool safe = false;
            file->ReadObject(entry.first, kCreateObjectDefault, false, nullptr, &safe, *object);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    InitializeFuzzObjectModel();
    SerializeTestAsset* assets[3];
    // The three assets differ in every field group: for i = 2 the value is 20, the scale 1.0 and
    // the samples 0, 1 and 2. Only the middle one has its flag set.
    for (int i = 0; i < 3; ++i)
    {
        assets[i] = static_cast<SerializeTestAsset*>(
            Object::Produce(TypeOf<SerializeTestAsset>(), TypeOf<SerializeTestAsset>(), 0, kMemTempAlloc, kCreateObjectDefault));
        assets[i]->SetName(i == 0 ? "first" : "another asset");
        assets[i]->m_Value = 10 * i;
        assets[i]->m_Scale = 0.5f * i;
        for (int s = 0; s < i + 1; ++s)
            assets[i]->m_Samples.push_back(static_cast<float>(s));
        assets[i]->m_Flag = i == 1;
    }
    // Makes the first asset refer to the third, which is added to each file under id 3, so the
    // seeds hold a reference between two of their own objects.
    assets[0]->m_Other = assets[2];
    bool ok = true;
    // Two tree settings times two byte orders give four files, each saved whole and cut short:
    // eight seeds.
    for (int trees = 0; trees < 2; ++trees)
    {
        for (int big = 0; big < 2; ++big)
        {
            SerializedFileWriter writer(trees != 0, big != 0);
            for (int i = 0; i < 3; ++i)
                writer.AddObject(*assets[i], i + 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // After a failure the remaining writes and saves are skipped, but the loops run out
            // normally so the assets below are still destroyed.
            ok = ok && writer.WriteToMemory(bytes);
            const std::string name = std::string("seed-") + (trees ? "trees" : "plain") + (big ? "-big" : "-little");
            ok = ok && SaveFuzzSeed(folder, name, bytes.data(), bytes.size()) &&
                 SaveFuzzSeed(folder, name + "-cut", bytes.data(), bytes.size() * 2 / 3);
        }
    }
    // The assets serve all four writers, so they can go only after the loops.
    for (SerializeTestAsset* asset : assets)
        DestroySingleObject(asset);
    return ok;
}
