#pragma once
// The vertex of every UI mesh. Script arrays of the script-side record and
// native arrays of this one are copied as whole 76-byte records, so the
// layout is fixed and checked below.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstddef>
#include <type_traits>

namespace UI
{
struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0.0f, 0.0f};
    Vector2f uv1{0.0f, 0.0f};
    Vector2f uv2{0.0f, 0.0f};
    Vector2f uv3{0.0f, 0.0f};
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

static_assert(sizeof(UIVertex) == 76, "the script side copies 76-byte records");
static_assert(std::is_standard_layout_v<UIVertex>);
static_assert(std::is_trivially_copyable_v<UIVertex>);
static_assert(offsetof(UIVertex, position) == 0);
static_assert(offsetof(UIVertex, normal) == 12);
static_assert(offsetof(UIVertex, color) == 24);
static_assert(offsetof(UIVertex, uv0) == 28);
static_assert(offsetof(UIVertex, uv1) == 36);
static_assert(offsetof(UIVertex, uv2) == 44);
static_assert(offsetof(UIVertex, uv3) == 52);
static_assert(offsetof(UIVertex, tangent) == 60);
} // namespace UI
