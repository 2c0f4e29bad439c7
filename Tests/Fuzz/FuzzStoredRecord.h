#pragma once
// What the stored-record harnesses do alike: the object model started with
// the harness's classes and their message callbacks, fresh objects, and the
// check that a record stored, read back and stored again gives the same bytes.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>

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

// A record's three seeds behind its selector byte: under the class's own
// tree, under its tree taken from the input (the selector's bit 0 set), and
// the first seed cut in half.
template<class T>
bool SaveFuzzRecordSeeds(const std::string& folder, const std::string& name, uint8_t selector, T& object)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(object, stored);
    dynamic_array<uint8_t> own(kMemTempAlloc);
    own.push_back(selector);
    own.insert(own.end(), stored.begin(), stored.end());
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> typed(kMemTempAlloc);
    typed.push_back(static_cast<uint8_t>(selector | 1));
    tree.BlobWrite(typed, false);
    typed.insert(typed.end(), stored.begin(), stored.end());
    return SaveFuzzSeed(folder, name + "-own-tree", own.data(), own.size()) &&
           SaveFuzzSeed(folder, name + "-typed", typed.data(), typed.size()) &&
           SaveFuzzSeed(folder, name + "-truncated", own.data(), own.size() / 2);
}
