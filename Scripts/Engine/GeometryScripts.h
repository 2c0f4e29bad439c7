#pragma once
// The script layer's geometric and colour values (VorlaEngine.Rect, Bounds,
// Plane, Ray, Color, Color32, LayerMask, RangeInt, PropertyName) and
// RectOffset, a script class over a native record of four margins.

#include "Scripts/Engine/MathScripts.h"

namespace VorlaEngineScripts
{
struct RectScript
{
    float m_XMin, m_YMin, m_Width, m_Height;
    static constexpr const char* kScriptClassName = "VorlaEngine.Rect";
};
static_assert(sizeof(RectScript) == 16);

struct BoundsScript
{
    Vector3Script m_Center;
    Vector3Script m_Extents;
    static constexpr const char* kScriptClassName = "VorlaEngine.Bounds";
};
static_assert(sizeof(BoundsScript) == 24);

struct PlaneScript
{
    Vector3Script m_Normal;
    float m_Distance;
    static constexpr const char* kScriptClassName = "VorlaEngine.Plane";
};

struct RayScript
{
    Vector3Script m_Origin;
    Vector3Script m_Direction;
    static constexpr const char* kScriptClassName = "VorlaEngine.Ray";
};

struct ColorScript
{
    float r, g, b, a;
    static constexpr const char* kScriptClassName = "VorlaEngine.Color";
};
static_assert(sizeof(ColorScript) == 16);

// As one 32-bit word: r in bits 0-7 up to a in bits 24-31.
struct Color32Script
{
    uint8_t r, g, b, a;
    static constexpr const char* kScriptClassName = "VorlaEngine.Color32";
};
static_assert(sizeof(Color32Script) == 4);

struct LayerMaskScript
{
    int32_t m_Mask;
    static constexpr const char* kScriptClassName = "VorlaEngine.LayerMask";
};

struct RangeIntScript
{
    int32_t start;
    int32_t length;
    static constexpr const char* kScriptClassName = "VorlaEngine.RangeInt";
};

struct PropertyNameScript
{
    int32_t id;
    static constexpr const char* kScriptClassName = "VorlaEngine.PropertyName";
};

// m_Ptr: the native record (four 32-bit integers: left, right, top, bottom).
// m_SourceStyle: the owner of the record, null when this instance owns it
// and frees it from its finalizer.
struct RectOffsetScript
{
    DravikObject header;
    void* m_Ptr;
    DravikObject* m_SourceStyle;
    static constexpr const char* kScriptClassName = "VorlaEngine.RectOffset";
};
static_assert(offsetof(RectOffsetScript, m_Ptr) == 16);
static_assert(offsetof(RectOffsetScript, m_SourceStyle) == 24);

Color32Script ColorToColor32(ColorScript c);
ColorScript Color32ToColor(Color32Script c);

std::span<const DravikClassDefinition> GetGeometryScriptClasses();
} // namespace VorlaEngineScripts
