#pragma once
// What the stored-record harnesses do alike: the object model started with
// the harness's classes and their message callbacks, fresh objects, and the
// check that a record stored, read back and stored again gives the same bytes.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

#include <algorithm>
#include <cstdlib>

// The object model with the given classes, their types initialised and their
// message callbacks resolved. Call once per process.
inline void StartFuzzRecordClasses(void (*registerClasses)())
{
    InitializeFuzzObjectModel(registerClasses);
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
}

// An object as the loader produces one, before anything is read into it.
template<class T>
T* ProduceFuzzObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Stores the object, reads that into a fresh one made by newObject and stores
// it again: both stored forms must be the same bytes.
template<class T>
void CheckFuzzStoredAgain(T& object, T* (*newObject)())
{
    dynamic_array<uint8_t> first(kMemTempAlloc);
    StoreFuzzObject(object, first);
    T* again = newObject();
    if (!ReadFuzzObject(*again, first.data(), first.size(), false))
        std::abort();
    dynamic_array<uint8_t> second(kMemTempAlloc);
    StoreFuzzObject(*again, second);
    DestroySingleObject(again);
    if (first.size() != second.size() || !std::equal(first.begin(), first.end(), second.begin()))
        std::abort();
}
