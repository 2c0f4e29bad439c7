#pragma once
// The classes the serialized-data harnesses read, registered once per process:
// the object model's own (or those a higher library registers) and the test
// asset class with a stored form of every common shape.


#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

#include <cstddef>
#include <cstdint>

void InitializeFuzzObjectModel(void (*registerClasses)() = nullptr);

// Stored-form helpers of the object harnesses: a reset component of a type,
// an object's stored form, a functor that drops every reference, and a read
// of an input either as a plain stream or (typed) as a type tree blob
// followed by data read through it; false when that tree cannot be read.
Vorla::Component* NewFuzzComponent(const Vorla::Type* type);
void StoreFuzzObject(Object& object, dynamic_array<uint8_t>& out);
class ClearFuzzReferences : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t, uint32_t) override { return 0; }
};
bool ReadFuzzObject(Object& object, const uint8_t* data, size_t size, bool typed);
