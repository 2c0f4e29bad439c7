#pragma once
// The script layer's arithmetic values: VorlaEngine.Vector2, Vector3,
// Vector4, Quaternion, Matrix4x4 and the float functions of Mathf. Plain
// values; the layouts match the engine's native math types, so internal
// calls take them by address.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>
#include <cstdint>

namespace VorlaEngineScripts
{
struct Vector2Script
{
    float x, y;
    static constexpr const char* kScriptClassName = "VorlaEngine.Vector2";
};
static_assert(sizeof(Vector2Script) == 8);

struct Vector3Script
{
    float x, y, z;
    static constexpr const char* kScriptClassName = "VorlaEngine.Vector3";
};
static_assert(sizeof(Vector3Script) == 12);

struct Vector4Script
{
    float x, y, z, w;
    static constexpr const char* kScriptClassName = "VorlaEngine.Vector4";
};
static_assert(sizeof(Vector4Script) == 16);

struct QuaternionScript
{
    float x, y, z, w;
    static constexpr const char* kScriptClassName = "VorlaEngine.Quaternion";
};
static_assert(sizeof(QuaternionScript) == 16);

// Column-major: m[R + 4C] is row R, column C, as the native matrix stores it.
struct Matrix4x4Script
{
    float m[16];
    static constexpr const char* kScriptClassName = "VorlaEngine.Matrix4x4";
};
static_assert(sizeof(Matrix4x4Script) == 64);

// The value operations other script classes compute with.
namespace Mathf
{
float Min(float a, float b);
float Max(float a, float b);
float Clamp01(float value);
bool Approximately(float a, float b);
float Epsilon();
} // namespace Mathf

Vector3Script Vector3Normalize(Vector3Script v);
float Vector3Magnitude(Vector3Script v);
float Vector3Dot(Vector3Script a, Vector3Script b);
Vector3Script Vector3Min(Vector3Script a, Vector3Script b);
Vector3Script Vector3Max(Vector3Script a, Vector3Script b);
bool Vector3Equality(Vector3Script a, Vector3Script b);
bool Vector4Equality(Vector4Script a, Vector4Script b);
int32_t Vector3Hash(const Vector3Script& v);
int32_t Vector4Hash(const Vector4Script& v);
bool Vector3Equals(const Vector3Script& a, const Vector3Script& b);

// The float type's own equality: exact, with NaN equal to NaN.
bool FloatEquals(float a, float b);
// A float's raw bit pattern as a signed integer.
int32_t FloatHash(float f);
DravikObject* BoxSingle(float f);

std::span<const DravikClassDefinition> GetMathScriptClasses();
} // namespace VorlaEngineScripts
