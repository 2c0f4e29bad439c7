#pragma once
// Reading managed memory as script code sees it: fields by name through the
// runtime's metadata (a dotted path walks value fields and references),
// array elements by index. A missing field or element fails the test and
// reads as zero.
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace managedfields
{
struct Slot;
inline Slot Of(DravikObject* object);

// A place in managed memory and the class of what lies there.
struct Slot
{
    const uint8_t* at;
    DravikClass* klass;

    // The field by a dotted path ("vertex_BL.position.x"): value-type
    // fields are reported as in a box, 16 bytes past the value's start.
    Slot operator[](std::string_view path) const
    {
        Slot slot = *this;
        while (!path.empty())
        {
            const size_t dot = path.find('.');
            const std::string name(path.substr(0, dot));
            DravikField* field = dravik_class_get_field_from_name(slot.klass, name.c_str());
            if (field == nullptr)
            {
                ADD_FAILURE() << "no field " << name << " in " << dravik_class_get_name(slot.klass);
                return {nullptr, nullptr};
            }
            const int32_t offset = dravik_field_get_offset(field) - (dravik_class_is_valuetype(slot.klass) ? 16 : 0);
            slot = {slot.at + offset, dravik_class_from_type(dravik_field_get_type(field))};
            path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
            // On through a reference: into the object it holds.
            if (!path.empty() && !dravik_class_is_valuetype(slot.klass))
            {
                DravikObject* object = slot.Ref();
                if (object == nullptr)
                {
                    ADD_FAILURE() << name << " is null";
                    return {nullptr, nullptr};
                }
                slot = Of(object);
            }
        }
        return slot;
    }
    template<class T>
    T As() const
    {
        T value{};
        if (at != nullptr)
            std::memcpy(&value, at, sizeof(T));
        return value;
    }
    float F() const { return As<float>(); }
    int32_t I() const { return As<int32_t>(); }
    DravikObject* Ref() const { return As<DravikObject*>(); }
    // Element i of the array held here.
    Slot At(uint32_t i) const
    {
        auto* array = reinterpret_cast<DravikArray*>(Ref());
        if (array == nullptr || i >= dravik_array_length(array))
        {
            ADD_FAILURE() << "no element " << i;
            return {nullptr, nullptr};
        }
        DravikClass* element = dravik_class_get_element_class(dravik_object_get_class(&array->object));
        const size_t size = size_t(dravik_class_array_element_size(element));
        return {static_cast<const uint8_t*>(dravik_array_addr(array, size, i)), element};
    }
    uint32_t Length() const
    {
        auto* array = reinterpret_cast<DravikArray*>(Ref());
        return array != nullptr ? dravik_array_length(array) : 0;
    }
};

inline Slot Of(DravikObject* object)
{
    return {reinterpret_cast<const uint8_t*>(object), object != nullptr ? dravik_object_get_class(object) : nullptr};
}
} // namespace managedfields
