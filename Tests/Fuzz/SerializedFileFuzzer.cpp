// The libFuzzer entry: parse the bytes as a serialized file and read every
// object of the test class. Any result is fine; a crash or a sanitizer report is not.
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Fuzz/SerializedFileFuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeSerializedFileFuzzing();
    SerializedFile* file = VORLA_NEW(SerializedFile, kMemTempAlloc)(kMemTempAlloc);
    if (file->InitializeReadFromCacher(VORLA_NEW(MemoryCacheReader, kMemTempAlloc)(data, size, 512), 0) == 0)
    {
        for (const auto& entry : file->GetObjects())
        {
            if (file->GetTypeIfExists(entry.first) != TypeOf<SerializeTestAsset>())
                continue;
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
