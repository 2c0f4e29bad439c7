// Binding a float to a dotted field path of a script object and writing it.
// Bytes 0-3: the float written; the rest: the path. Whatever binds must lie
// inside the object. Seeds: paths through values, a class, an array, missing
// names and empty parts.
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Director/Core/PropertyAccessor.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Describes a small family of script classes through native structs, then binds input-made paths
// against a Holder object. The field tables take their offsets from the structs with offsetof, so
// the script classes and the native layout change together. HolderClass registers the tables on
// its first call and hands out the same class afterwards. Each run that has a value and a path
// creates a new Holder, asks PropertyAccessor to bind, checks the bound range and only then
// writes.
struct Inner
{
    float f;
    double d;
};
struct Outer
{
    int32_t a;
    Inner inner;
};
// A reference type, so it starts with the object header and its field offsets count from there;
// Inner and Outer are value types and have none.
struct Child
{
    DravikObject header;
    float f;
};
struct Holder
{
    DravikObject header;
    Child* child;
    Outer outer;
    DravikArray* values;
    bool flag;
    float x;
};

const DravikFieldDefinition kInnerFields[] = {{"f", "System.Single", offsetof(Inner, f)}, {"d", "System.Double", offsetof(Inner, d)}};
const DravikFieldDefinition kOuterFields[] = {{"a", "System.Int32", offsetof(Outer, a)},
                                              {"inner", "FuzzPaths.Inner", offsetof(Outer, inner)}};
const DravikFieldDefinition kChildFields[] = {{"f", "System.Single", offsetof(Child, f)}};
const DravikFieldDefinition kHolderFields[] = {
    {"child", "FuzzPaths.Child", offsetof(Holder, child)}, {"outer", "FuzzPaths.Outer", offsetof(Holder, outer)},
    {"values", "FuzzPaths.Inner[]", offsetof(Holder, values)}, {"flag", "System.Boolean", offsetof(Holder, flag)},
    {"x", "System.Single", offsetof(Holder, x)},
};
constexpr uint32_t kValue = kDravikClassPublic | kDravikClassSealed;
const DravikClassDefinition kClasses[] = {
    {"FuzzPaths", "Inner", "System.ValueType", kValue, sizeof(Inner), kInnerFields},
    {"FuzzPaths", "Outer", "System.ValueType", kValue, sizeof(Outer), kOuterFields},
    {"FuzzPaths", "Child", nullptr, kDravikClassPublic, sizeof(Child), kChildFields},
    {"FuzzPaths", "Holder", "VorlaEngine.Playables.PlayableBehaviour", kDravikClassPublic, sizeof(Holder), kHolderFields},
};

// The static is filled once per process, because the runtime must be set up before the class can
// be looked up and the set-up is not to be repeated for each input.
ScriptingClassPtr HolderClass()
{
    static ScriptingClassPtr klass = [] {
        InitializeFuzzScriptRuntime("vorla_fuzz_propertypath", "FuzzPaths.dll", kClasses);
        return dravik_class_from_name(dravik_image_loaded("FuzzPaths.dll"), "FuzzPaths", "Holder");
    }();
    return klass;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptingClassPtr klass = HolderClass();
    if (size < 4)
        return 0;
    float value;
    // Copied rather than read through a cast pointer, since the input need not be aligned for a
    // float. Any bit pattern can arrive, NaN and infinity included.
    std::memcpy(&value, data, sizeof(value));
    // The path is handed on with c_str(), so a NUL in the input ends it early.
    const std::string path(reinterpret_cast<const char*>(data + 4), size - 4);
    ScriptingObjectPtr object = scripting_object_new(klass);
    PropertyAccessor accessor;
    if (!PropertyAccessor::CanBindFloatValue(path.c_str(), object, accessor))
        return 0;
    const int width = accessor.typeCode == 0x02 ? 1 : accessor.typeCode == 0x0c ? 4 : 8;
    // Offsets count from the start of the object, so the header is out of bounds too. With an
    // instance size of 80, a 4-byte field at 76 passes (76 + 4 = 80) and one at 77 aborts. This
    // must stay ahead of SetValue, which would otherwise write before the check.
    if (accessor.offset < (int)kScriptingObjectHeaderSize || accessor.offset + width > scripting_class_instance_size(klass))
        std::abort();
    PropertyScript(accessor).SetValue(object, value);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> seeds;
    const float value = 0.5f;
    // Each seed is the four bytes of 0.5f in the machine's own order, as the memcpy above reads
    // them, then the path; "x" gives 5 bytes.
    for (const char* path : {"x", "flag", "outer.inner.f", "outer.inner.d", "outer.a", "child.f", "values.f", "outer..f",
                             ".x", "outer.", "missing.f"})
        seeds.push_back(std::string(reinterpret_cast<const char*>(&value), sizeof(value)) + path);
    return SaveFuzzSeeds(folder, seeds);
}
