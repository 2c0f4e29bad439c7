// A stored type tree and object data read with the safe binary reader into an
// engine class. Byte 0 picks the class, then the tree's blob (byte order
// swapped when bit 7 of byte 0 is set), then the object's data.
// Seeds: each class's own tree and data, as the Tools writer stores them.
// Build settings are left out: a stored version older than the engine's ends
// the process by design.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

#include <vector>

namespace
{
// An input carries its own description of the data: a type tree is read first, and the bytes after
// it are then read into a fresh object under that tree's direction. The class list sets up the
// object model on first use, so both entry points ask for it before they create anything. The seed
// writer derives tree and data from the same object, which makes them agree, while a changed input
// can make them disagree with each other or with the class.
const std::vector<const Vorla::Type*>& Classes()
{
    static const std::vector<const Vorla::Type*> s_Classes = [] {
        // Classes are registered before the message handler and the type manager are initialised,
        // since both work on the registered types.
        InitializeFuzzObjectModel([] {
            RegisterAllClasses();
            RegisterClass_GraphicsSettings();
        });
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        // The position in this list is the number in byte 0, so a new class belongs at the end if
        // existing inputs are to keep their meaning.
        return std::vector<const Vorla::Type*>{
            TypeOf<SerializeTestAsset>(), TypeOf<GameObject>(), TypeOf<Transform>(), TypeOf<UI::RectTransform>(),
            TypeOf<PlayerSettings>(), TypeOf<InputManager>(), TypeOf<TagManager>(), TypeOf<QualitySettings>(),
            TypeOf<TimeManager>(), TypeOf<DelayedCallManager>(), TypeOf<GraphicsSettings>(),
            TypeOf<RuntimeInitializeOnLoadManager>(), TypeOf<ResourceManager>(), TypeOf<PreloadData>()};
    }();
    return s_Classes;
}

// The caller owns the object and has to destroy it.
Object* Make(const Vorla::Type* type)
{
    return Object::Produce(type, type, 0, kMemTempAlloc, kCreateObjectDefault);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<const Vorla::Type*>& classes = Classes();
    if (size < 1)
        return 0;
    // The low seven bits wrap around the 14 classes: 0x8F gives 15 % 14 = 1, a GameObject, with a
    // swapped tree.
    const Vorla::Type* type = classes[(data[0] & 0x7F) % classes.size()];
    TypeTree tree(kMemTempAlloc);
    const uint8_t* cursor = data + 1;
    // Moves the cursor past the tree, so whatever is left is object data. A rejected tree returns
    // before an object exists, and nothing has to be released.
    if (!tree.BlobRead(cursor, data + size, 17, (data[0] & 0x80) != 0))
        return 0;
    // May be 0 when the tree uses up the input; the object is then read from an empty range.
    const size_t length = static_cast<size_t>(data + size - cursor);
    Object* object = Make(type);
    MemoryCacheReader reader(cursor, length, 64);
    SafeBinaryRead transfer;
    // The root handed over is the stored tree's, not the class's own. The swap bit applied to the
    // tree only, as the flags here are 0.
    CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0, kMemTempAlloc);
    cache.InitRead(reader, 0, length);
    // Gives the members defined values before the read, because the stored tree may leave some of
    // them out.
    object->Reset();
    object->VirtualRedirectTransfer(transfer);
    cache.End();
    DestroySingleObject(object);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::vector<const Vorla::Type*>& classes = Classes();
    for (size_t i = 0; i < classes.size(); ++i)
    {
        Object* object = Make(classes[i]);
        object->Reset();
        TypeTree tree(kMemTempAlloc);
        // Made from the object after its reset and before it is written, so the tree describes
        // just the data stored below.
        SerializedFile::GenerateTypeTree(*object, tree, 0);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // Indexes stay below 14, which leaves bit 7 clear, and the tree is read back unswapped.
        bytes.push_back(static_cast<uint8_t>(i));
        tree.BlobWrite(bytes, false);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        MemoryCacheWriter writer(stored);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(0).InitWrite(writer);
        object->VirtualRedirectTransfer(transfer);
        // Finishes the cached writes before the stored bytes are appended behind the tree.
        transfer.GetCachedWriter().CompleteWriting();
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        DestroySingleObject(object);
        if (!SaveFuzzSeed(folder, std::string("seed-") + classes[i]->GetName(), bytes.data(), bytes.size()))
            return false;
    }
    return true;
}
