#include "Tests/Fuzz/FuzzObjectModel.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

void InitializeFuzzObjectModel(void (*registerClasses)())
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (registerClasses != nullptr)
        registerClasses();
    else
    {
        RegisterBuiltinTypes();
        RegisterClass_EditorExtension();
        RegisterClass_NamedObject();
    }
    RegisterClass_SerializeTestAsset();
    TypeManager::Get().InitializeAllTypes();
    InitializeStdConverters();
    QuietFuzzLog();
}

Vorla::Component* NewFuzzComponent(const Vorla::Type* type)
{
    Object* object = Object::Produce(TypeOf<Vorla::Component>(), type, 0, kMemBaseObject, kCreateObjectDefault);
    Vorla::Component* component = static_cast<Vorla::Component*>(object);
    component->Reset();
    return component;
}

void StoreFuzzObject(Object& object, dynamic_array<uint8_t>& out)
{
    MemoryCacheWriter writer(out, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
}

bool ReadFuzzObject(Object& object, const uint8_t* data, size_t size, bool typed)
{
    if (!typed)
    {
        MemoryCacheReader reader(data, size, 64);
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(0);
        cache.InitRead(reader, 0, size);
        object.VirtualRedirectTransfer(transfer);
        cache.End();
        return true;
    }
    const uint8_t* cursor = data;
    TypeTree tree(kMemTempAlloc);
    if (!tree.BlobRead(cursor, data + size, 17, false))
        return false;
    const size_t length = size_t(data + size - cursor);
    MemoryCacheReader reader(cursor, length, 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0, kMemTempAlloc);
    cache.InitRead(reader, 0, length);
    object.VirtualRedirectTransfer(transfer);
    cache.End();
    return true;
}
