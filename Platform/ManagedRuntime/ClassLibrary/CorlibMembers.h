#pragma once

// Reflection's property and field lookups on System.Type (method bodies of
// GetProperty and GetField): a new PropertyInfo or FieldInfo, null when the
// class and its bases have no member of that name the binding flags accept.

#include <cstdint>

struct DravikObject;
struct DravikString;

DravikObject* corlib_type_get_property(DravikObject* type, DravikString* name, int32_t bindingFlags);
DravikObject* corlib_type_get_field(DravikObject* type, DravikString* name, int32_t bindingFlags);
// Public instance and static members, as GetProperty(name) and GetField(name) search.
DravikObject* corlib_type_get_property_public(DravikObject* type, DravikString* name);
DravikObject* corlib_type_get_field_public(DravikObject* type, DravikString* name);
