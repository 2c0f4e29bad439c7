#pragma once
// Script classes of the script-field serialization tests (image
// "ScriptingTests.dll", namespace "SerializationTests"), with their layouts.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SerializationTests
{
// [Serializable] class Nested { public float value; } (callbacks recorded)
struct NestedScript
{
    DravikObject header;
    float value;
    int32_t afterCount;
};

// The example component: public int number; [SerializeField] private string text;
// public Plain nested (a Nested without callbacks); private bool hidden; public List<Vector3> values; callbacks.
struct ExampleScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    int32_t number;
    DravikString* text;
    NestedScript* nested;
    bool hidden;
    CorlibList* values;
};

// A component with one field of every supported kind.
struct EveryKindScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    int32_t i32;
    uint8_t flag;     // bool
    float f32;
    DravikString* text;
    uint8_t u8;
    int16_t i16;
    int64_t i64;
    uint16_t ch;      // char
    int8_t i8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    double f64;
    int32_t enumValue;
    DravikArray* ints;          // int[]
    CorlibList* bytes;          // List<byte>
    DravikArray* strings;       // string[]
    DravikObject* reference;    // VorlaEngine.Object
    DravikArray* references;    // VorlaEngine.Object[]
    NestedScript* nested;
    DravikArray* nestedArray;   // Nested[]
    CorlibList* nestedList;     // List<Nested>
};

// { int i; ushort u; string s; } for hand-made streams.
struct ScalarsScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    int32_t i;
    uint16_t u;
    DravikString* s;
};

// { Nested[] items; } and { Empty[] items; } (Empty has no fields).
struct ArrayHolderScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikArray* items;
};

// A component class whose name is longer than 128 characters, and a holder of
// one reference ("single") and an array ("many") of it.
extern const char* const kLongComponentName;
struct LongReferenceHolderScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikObject* single;
    DravikArray* many;
};

// { bool flag; Color32 tint; uint count; } laid out without padding, as a
// layout of byte-sized members may place them: tint and count are not aligned
// for their 32-bit values.
struct PackedScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    uint8_t flag;
    uint8_t tint[4];
    uint8_t count[4];
};

// The engine's value classes as fields, and a RectOffset wrapper.
struct ValueKindsScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    float v3[3];
    float q[4];
    float color[4];
    uint8_t c32[4];
    int32_t mask;
    int32_t property;
    float bounds[6];
    float rect[4];
    float m[16];
    DravikObject* offset;   // VorlaEngine.RectOffset
    DravikArray* points;    // Vector3[]
};

// [Serializable] class RenamedPart { [FormerlySerializedAs("m_Width")] public float width; }
struct RenamedPartScript
{
    DravikObject header;
    float width;
};

// RenamedBase (a MonoBehaviour): [FormerlySerializedAs("m_Speed")] public float speed;
// Renamed (a RenamedBase): [FormerlySerializedAs("oldTitle")] [FormerlySerializedAs("m_Title")]
// public string title; public RenamedPart part; public RenamedPart[] parts; public int kept.
struct RenamedScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    float speed;
    DravikString* title;
    RenamedPartScript* part;
    DravikArray* parts;
    int32_t kept;
};

ScriptingClassPtr Class(const char* name);
// Every recorded callback name in order ("Before", "After", "NestedAfter").
std::vector<std::string>& Callbacks();
} // namespace SerializationTests
