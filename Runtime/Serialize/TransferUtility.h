#pragma once
// Class ID resolution shared by the file reader and the converters.

#include "Runtime/BaseClasses/Type.h"

// -1 gives no type; a registered ID its type; any other the registry's stub.
inline const Vorla::Type* FindTypeOrGetStubForPersistentTypeID(int32_t persistentTypeID)
{
    if (persistentTypeID == -1)
        return nullptr;
    if (const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(persistentTypeID))
        return type;
    return Vorla::Type::GetDeserializationStubForPersistentTypeID(persistentTypeID);
}
