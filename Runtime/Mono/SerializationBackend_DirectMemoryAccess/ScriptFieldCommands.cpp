#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <algorithm>
#include <cstring>

void SizeArrayForReading(ArrayInfo& info, ScriptingClassPtr elementClass, int32_t count)
{
    if (info.array != nullptr && info.count == count)
        return;
    info.array = NewScriptingArray(elementClass, uint32_t(count));
    info.count = info.array != nullptr ? count : -1;
}

size_t MinimumStoredSizeOfCommands(const SerializationCommandProvider& commands)
{
    size_t total = 0;
    for (const SerializationCommand* command = commands.first; command < commands.end; ++command)
    {
        const StaticTransferFieldInfo& info = command->arguments.staticInfo;
        if (info.field == nullptr)
            continue;
        if (info.elementFunction != nullptr || (info.metaFlags & kScriptingFixedBufferMetaFlag) != 0)
        {
            // A count; the elements of a nested array belong to it.
            total += 4;
            if (info.elementFunction != nullptr)
                command += std::min<size_t>(info.nestedCommandCount, size_t(commands.end - command - 1));
        }
        else if (info.nestedCommandCount == 0)
            total += info.isValueType ? std::min<size_t>(ScriptingElementSize(info.fieldClass), 64) : 4;
    }
    return total;
}

bool StoredCountFits(int32_t count, size_t elementSize, size_t remaining)
{
    if (count < 0)
        return false;
    if (elementSize == 0)
        return uint32_t(count) <= kMaxStoredEmptyElementCount;
    return uint64_t(uint32_t(count)) * elementSize <= remaining;
}

namespace
{
ScriptingObjectPtr ResolveStoredReference(int32_t instanceID, uint32_t flags)
{
    if ((flags & kThreadedLoad) == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    if (object == nullptr && GetPersistentManagerHooks().preallocateObject != nullptr)
        object = GetPersistentManagerHooks().preallocateObject(instanceID);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}
} // namespace

ScriptingObjectPtr TransferPPtrToMonoObject(int32_t instanceID, ScriptingClassPtr klass, const void*, uint32_t flags)
{
    ScriptingObjectPtr object = ResolveStoredReference(instanceID, flags);
    if (object == nullptr || klass == nullptr || scripting_class_has_parent(scripting_object_get_class(object), klass))
        return object;
    return nullptr;
}

ScriptingStringPtr ScriptingStringFromStored(const core::string& text)
{
    return scripting_string_new(text.c_str());
}

core::string StoredStringFromScripting(ScriptingStringPtr string)
{
    core::string text = scripting_cpp_string_for(string);
    text.resize(std::strlen(text.c_str()));
    return text;
}
