/*
 * Implements the script-visible rectangle, bounds, plane, ray, color, layer mask, int range,
 * property name and rect offset types as plain C++ functions, and describes them to the Dravik
 * runtime. A script call arrives through a thunk named in a method table, which leads to a
 * function taking the instance as self, or no self for a static one. The value types are computed
 * here directly on their fields, while RectOffset and the string lookup of PropertyName go on to
 * the engine by internal call. The field and method tables are gathered into one class table,
 * which GetGeometryScriptClasses hands out. The only state kept between calls is a few runtime
 * class and method handles, looked up on first use.
 */
#include "Scripts/Engine/GeometryScripts.h"

#include "Scripts/Engine/VorlaStringScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <bit>
#include <cmath>

namespace VorlaEngineScripts
{
namespace
{
// Shared first step of the Equals overrides: it accepts only a non-null object whose class passes
// the isinst test for T. On failure out is left unwritten, so callers may read it only after a
// true result; they do so by putting this call first in an && chain.
template<class T>
bool UnboxAs(DravikObject* other, T& out)
{
    // The null test has to come first, so that isinst and the unboxing below only see a real
    // object.
    if (other == nullptr || dravik_object_isinst(other, ScriptClassOf<T>()) == nullptr)
        return false;
    // Unboxing yields a pointer to the value inside the box; the assignment takes a copy, so out
    // does not depend on the boxed object afterwards.
    out = *static_cast<T*>(dravik_object_unbox(other));
    return true;
}

// Makes a managed object from a script struct so that it can be a format argument; the formatter
// then deals with it as a value of T's script class, as BoundsToString and RayToString need for
// their vectors.
template<class T>
DravikObject* Box(const T& value)
{
    return dravik_value_box(ScriptClassOf<T>(), &value);
}

// Byte is a corlib class and not one of the script structs, so it is looked up by name instead of
// through ScriptClassOf.
DravikObject* BoxByte(uint8_t value)
{
    // A function-local static: the lookup runs on the first call only and later calls reuse the
    // handle.
    static DravikClass* const byteClass = dravik_class_from_name(dravik_get_corlib(), "System", "Byte");
    return dravik_value_box(byteClass, &value);
}

// ---- Rect ----

void RectCtor(RectScript* self, float x, float y, float width, float height)
{
    *self = {x, y, width, height};
}

RectScript RectZero() { return {0, 0, 0, 0}; }
float RectGetX(RectScript* self) { return self->m_XMin; }
// Moves the rectangle: the width is untouched, so the right edge shifts along. RectSetXMin writes
// the same field but resizes instead.
void RectSetX(RectScript* self, float value) { self->m_XMin = value; }
float RectGetY(RectScript* self) { return self->m_YMin; }
void RectSetY(RectScript* self, float value) { self->m_YMin = value; }
float RectGetWidth(RectScript* self) { return self->m_Width; }
void RectSetWidth(RectScript* self, float value) { self->m_Width = value; }
float RectGetHeight(RectScript* self) { return self->m_Height; }
void RectSetHeight(RectScript* self, float value) { self->m_Height = value; }
float RectGetXMin(RectScript* self) { return self->m_XMin; }
float RectGetYMin(RectScript* self) { return self->m_YMin; }
// The max edges are not stored but derived from position and size: x 10 and width 20 give xMax 30.
// With a negative width xMax lies below xMin, which RectOrderMinMax can put right.
float RectGetXMax(RectScript* self) { return self->m_Width + self->m_XMin; }
float RectGetYMax(RectScript* self) { return self->m_Height + self->m_YMin; }
Vector2Script RectGetPosition(RectScript* self) { return {self->m_XMin, self->m_YMin}; }
Vector2Script RectGetSize(RectScript* self) { return {self->m_Width, self->m_Height}; }
Vector2Script RectGetMin(RectScript* self) { return {RectGetXMin(self), RectGetYMin(self)}; }
Vector2Script RectGetMax(RectScript* self) { return {RectGetXMax(self), RectGetYMax(self)}; }
// Half the size is added to the minimum, so x 10 and width 4 give 12. This also holds for a
// negative size, where the center lies below the stored corner.
Vector2Script RectGetCenter(RectScript* self) { return {self->m_XMin + self->m_Width * 0.5f, self->m_YMin + self->m_Height * 0.5f}; }

// Writing a minimum keeps the opposite edge where it was.
void RectSetXMin(RectScript* self, float value)
{
    // The old right edge must be read before either field changes, because it is computed from
    // both. With x 10 and width 20, setting xMin to 15 reads 30 here, then stores width 15 and x
    // 15.
    const float xMax = RectGetXMax(self);
    self->m_Width = xMax - value;
    self->m_XMin = value;
}

void RectSetYMin(RectScript* self, float value)
{
    // As in RectSetXMin, the opposite edge is taken before the fields it is derived from are
    // overwritten.
    const float yMax = RectGetYMax(self);
    self->m_Height = yMax - value;
    self->m_YMin = value;
}

// Only the width changes, the left edge stays. A value below m_XMin is accepted and gives a
// negative width: x 10 with xMax set to 4 stores width -6.
void RectSetXMax(RectScript* self, float value) { self->m_Width = value - self->m_XMin; }
void RectSetYMax(RectScript* self, float value) { self->m_Height = value - self->m_YMin; }

// Half-open on the max edges.
bool RectContains2(RectScript* self, Vector2Script point)
{
    // The point at x 0 of a rectangle from 0 to 10 is inside and the one at x 10 is not, so
    // adjoining rectangles do not both claim a shared edge. A zero or negative width or height
    // contains no point at all.
    return point.x >= RectGetXMin(self) && point.x < RectGetXMax(self) && point.y >= RectGetYMin(self) && point.y < RectGetYMax(self);
}

// Tests x and y only; z has no influence on the result.
bool RectContains3(RectScript* self, Vector3Script point)
{
    return RectContains2(self, {point.x, point.y});
}

// All four comparisons are strict, so rectangles that merely share an edge do not overlap: for 0
// to 10 against 10 to 20 the test 10 < 10 fails. It expects ordered edges; RectOverlapsInverse
// sorts them first when asked to.
bool RectOverlaps(RectScript* self, RectScript other)
{
    return RectGetXMax(&other) > RectGetXMin(self) && RectGetXMin(&other) < RectGetXMax(self) && RectGetYMax(&other) > RectGetYMin(self) &&
           RectGetYMin(&other) < RectGetYMax(self);
}

// Turns a rectangle with negative width or height into the same area with positive sizes, each
// axis on its own. The parameter is a copy, so the caller's rectangle stays as it was.
RectScript RectOrderMinMax(RectScript rect)
{
    if (RectGetXMin(&rect) > RectGetXMax(&rect))
    {
        // The old minimum is saved because the next line overwrites it. With x 10 and width -4,
        // xMin is 10 and xMax 6; m_XMin becomes 6 and the width 10 - 6 = 4.
        const float xMin = RectGetXMin(&rect);
        // This must precede the write to m_Width, since RectGetXMax still needs the old negative
        // width.
        rect.m_XMin = RectGetXMax(&rect);
        rect.m_Width = xMin - rect.m_XMin;
    }
    if (RectGetYMin(&rect) > RectGetYMax(&rect))
    {
        const float yMin = RectGetYMin(&rect);
        rect.m_YMin = RectGetYMax(&rect);
        rect.m_Height = yMin - rect.m_YMin;
    }
    return rect;
}

// With allowInverse false this gives the same result as RectOverlaps. Otherwise both rectangles
// are ordered first, so one dragged from right to left still counts.
bool RectOverlapsInverse(RectScript* self, RectScript other, bool allowInverse)
{
    // Ordering works on this copy, so asking about an overlap never rewrites the script's own
    // rectangle.
    RectScript mine = *self;
    if (allowInverse)
    {
        mine = RectOrderMinMax(mine);
        other = RectOrderMinMax(other);
    }
    return RectOverlaps(&mine, other);
}

// Exact comparison of the four stored floats with no tolerance. By the usual float rules 0 equals
// -0, and a rectangle holding a NaN is not equal even to itself.
bool RectEquality(RectScript a, RectScript b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

bool RectInequality(RectScript a, RectScript b) { return !RectEquality(a, b); }

// Unlike the == operator, this compares the fields through FloatEquals. An object of another type,
// or null, gives false.
bool RectEquals(RectScript* self, DravikObject* other)
{
    // Left uninitialised on purpose: the && chain reads it only once UnboxAs has filled it.
    RectScript o;
    return UnboxAs(other, o) && FloatEquals(self->m_XMin, o.m_XMin) && FloatEquals(self->m_YMin, o.m_YMin) &&
           FloatEquals(self->m_Width, o.m_Width) && FloatEquals(self->m_Height, o.m_Height);
}

int32_t RectGetHashCode(RectScript* self)
{
    // The shifts differ from field to field, so equal values do not simply cancel in the XOR;
    // without them a rectangle with x equal to width and y equal to height would hash to 0.
    return FloatHash(self->m_XMin) ^ (FloatHash(self->m_Width) << 2) ^ (FloatHash(self->m_YMin) >> 2) ^ (FloatHash(self->m_Height) >> 1);
}

DravikString* RectToString(RectScript* self)
{
    // The arguments are matched by position, so their order must follow the placeholders: x, y,
    // width, height.
    return FormatValues("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                        {BoxSingle(self->m_XMin), BoxSingle(self->m_YMin), BoxSingle(self->m_Width), BoxSingle(self->m_Height)});
}

// ---- Bounds ----

Vector3Script Scaled(Vector3Script v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vector3Script Sum(Vector3Script a, Vector3Script b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3Script Difference(Vector3Script a, Vector3Script b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Takes the full size but stores half of it: size (2, 4, 6) becomes extents (1, 2, 3). The other
// Bounds functions rely on m_Extents being this half size.
void BoundsCtor(BoundsScript* self, Vector3Script center, Vector3Script size)
{
    self->m_Center = center;
    self->m_Extents = Scaled(size, 0.5f);
}

Vector3Script BoundsGetCenter(BoundsScript* self) { return self->m_Center; }
void BoundsSetCenter(BoundsScript* self, Vector3Script value) { self->m_Center = value; }
Vector3Script BoundsGetExtents(BoundsScript* self) { return self->m_Extents; }
void BoundsSetExtents(BoundsScript* self, Vector3Script value) { self->m_Extents = value; }
// Doubles the stored half size, the reverse of the halving in BoundsCtor and BoundsSetSize.
Vector3Script BoundsGetSize(BoundsScript* self) { return Scaled(self->m_Extents, 2.0f); }
// The center stays, so the box grows or shrinks evenly on both sides.
void BoundsSetSize(BoundsScript* self, Vector3Script value) { self->m_Extents = Scaled(value, 0.5f); }
// Both corners are derived from center and extents. A negative extent would swap them on that
// axis, and nothing in these functions corrects that.
Vector3Script BoundsGetMin(BoundsScript* self) { return Difference(self->m_Center, self->m_Extents); }
Vector3Script BoundsGetMax(BoundsScript* self) { return Sum(self->m_Center, self->m_Extents); }

void BoundsSetMinMax(BoundsScript* self, Vector3Script min, Vector3Script max)
{
    // The extents must be written first, because the center is computed from them on the next
    // line. Min (0, 0, 0) and max (4, 2, 2) give extents (2, 1, 1) and then center (2, 1, 1).
    self->m_Extents = Scaled(Difference(max, min), 0.5f);
    self->m_Center = Sum(min, self->m_Extents);
}

// Grows the box just enough to include the point; a point already inside leaves the corners where
// they were.
void BoundsEncapsulate(BoundsScript* self, Vector3Script point)
{
    // Both corners are computed and passed by value before BoundsSetMinMax writes to self. Center
    // (0, 0, 0) with extents (1, 1, 1) and point (3, 0, 0) gives corners (-1, -1, -1) and (3, 1,
    // 1), hence center (1, 0, 0) and extents (2, 1, 1).
    BoundsSetMinMax(self, Vector3Min(BoundsGetMin(self), point), Vector3Max(BoundsGetMax(self), point));
}

// The operator compares through Vector3Equality while BoundsEquals uses Vector3Equals, so the two
// take their rule from different helpers and need not agree.
bool BoundsEquality(BoundsScript a, BoundsScript b)
{
    return Vector3Equality(a.m_Center, b.m_Center) && Vector3Equality(a.m_Extents, b.m_Extents);
}

bool BoundsInequality(BoundsScript a, BoundsScript b) { return !BoundsEquality(a, b); }

bool BoundsEquals(BoundsScript* self, DravikObject* other)
{
    BoundsScript o;
    return UnboxAs(other, o) && Vector3Equals(self->m_Center, o.m_Center) && Vector3Equals(self->m_Extents, o.m_Extents);
}

int32_t BoundsGetHashCode(BoundsScript* self)
{
    // Shifting the extents hash keeps a box whose center equals its extents from always hashing to
    // 0.
    return Vector3Hash(self->m_Center) ^ (Vector3Hash(self->m_Extents) << 2);
}

DravikString* BoundsToString(BoundsScript* self)
{
    return FormatValues("Center: {0}, Extents: {1}", {Box(self->m_Center), Box(self->m_Extents)});
}

// ---- Plane and Ray ----

void PlaneCtor(PlaneScript* self, Vector3Script inNormal, Vector3Script inPoint)
{
    // The normal has to be normalized before the distance is taken, since the dot product below
    // uses the stored one. Points p on the plane satisfy dot(normal, p) + distance = 0: normal (0,
    // 2, 0) through (0, 3, 0) is stored as (0, 1, 0) with distance -3.
    self->m_Normal = Vector3Normalize(inNormal);
    self->m_Distance = -Vector3Dot(self->m_Normal, inPoint);
}

// A negative enter (the plane behind the origin) is written too.
bool PlaneRaycast(PlaneScript* self, RayScript ray, float& enter)
{
    // Putting origin + t * direction into the plane equation gives t = ndot / vdot. For the plane
    // y = 3 (normal (0, 1, 0), distance -3) and a ray from (0, 5, 0) down (0, -1, 0), vdot is -1,
    // ndot is -5 + 3 = -2 and enter is 2.
    const float vdot = Vector3Dot(ray.m_Direction, self->m_Normal);
    const float ndot = -Vector3Dot(ray.m_Origin, self->m_Normal) - self->m_Distance;
    // A ray nearly parallel to the plane has no usable crossing, and the division below would give
    // a huge or infinite value.
    if (Mathf::Approximately(vdot, 0.0f))
    {
        // enter is a reference into the caller's variable and is written on this path as well, so
        // a script never sees a stale value after false.
        enter = 0.0f;
        return false;
    }
    enter = ndot / vdot;
    // Strictly greater than zero: a ray that starts exactly on the plane gets enter 0 and the
    // answer false.
    return enter > 0.0f;
}

DravikString* PlaneToString(PlaneScript* self)
{
    return FormatValues("(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})",
                        {BoxSingle(self->m_Normal.x), BoxSingle(self->m_Normal.y), BoxSingle(self->m_Normal.z), BoxSingle(self->m_Distance)});
}

// The direction is normalized here and stored that way, which lets RayGetPoint treat its argument
// as a distance along the ray. The script's original direction length is lost.
void RayCtor(RayScript* self, Vector3Script origin, Vector3Script direction)
{
    self->m_Origin = origin;
    self->m_Direction = Vector3Normalize(direction);
}

Vector3Script RayGetOrigin(RayScript* self) { return self->m_Origin; }
Vector3Script RayGetDirection(RayScript* self) { return self->m_Direction; }
// The distance is not limited, so a negative one gives a point behind the origin.
Vector3Script RayGetPoint(RayScript* self, float distance) { return Sum(self->m_Origin, Scaled(self->m_Direction, distance)); }

DravikString* RayToString(RayScript* self)
{
    return FormatValues("Origin: {0}, Dir: {1}", {Box(self->m_Origin), Box(self->m_Direction)});
}

// ---- Color and Color32 ----

void ColorCtor(ColorScript* self, float r, float g, float b, float a) { *self = {r, g, b, a}; }
// The form without alpha makes an opaque color.
void ColorCtor3(ColorScript* self, float r, float g, float b) { *self = {r, g, b, 1.0f}; }
ColorScript ColorRed() { return {1, 0, 0, 1}; }
ColorScript ColorGreen() { return {0, 1, 0, 1}; }
ColorScript ColorBlue() { return {0, 0, 1, 1}; }
ColorScript ColorWhite() { return {1, 1, 1, 1}; }
ColorScript ColorBlack() { return {0, 0, 0, 1}; }
// Green and blue are given by their exact float bit patterns, so no decimal literal has to be
// rounded to reach them.
ColorScript ColorYellow() { return {1, std::bit_cast<float>(0x3F6BEBECu), std::bit_cast<float>(0x3C808081u), 1}; }
ColorScript ColorClear() { return {0, 0, 0, 0}; }
// Multiplies alpha along with the color channels and does not clamp, so results above 1 are
// possible.
ColorScript ColorMultiply(ColorScript a, ColorScript b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is scaled too: white times 0.5 is (0.5, 0.5, 0.5, 0.5), not an opaque grey.
ColorScript ColorScale(ColorScript a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }

ColorScript ColorLerp(ColorScript a, ColorScript b, float t)
{
    // Clamping t first keeps the result between a and b: 1.5 acts like 1. Within the range, red
    // going from 0 to 1 at t 0.25 gives 0.25, and alpha is blended in the same way.
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Vector4Script ColorToVector4(ColorScript c) { return {c.r, c.g, c.b, c.a}; }
// The components are taken over as they are, so a color made from a vector can lie outside 0 to 1;
// ChannelToByte limits it only when converting to bytes.
ColorScript Vector4ToColor(Vector4Script v) { return {v.x, v.y, v.z, v.w}; }
// Colors are compared as four-component vectors, so this operator follows whatever rule
// Vector4Equality applies. ColorEquals compares channel by channel through FloatEquals instead.
bool ColorEquality(ColorScript a, ColorScript b) { return Vector4Equality(ColorToVector4(a), ColorToVector4(b)); }
bool ColorInequality(ColorScript a, ColorScript b) { return !ColorEquality(a, b); }

bool ColorEquals(ColorScript* self, DravikObject* other)
{
    ColorScript o;
    return UnboxAs(other, o) && FloatEquals(self->r, o.r) && FloatEquals(self->g, o.g) && FloatEquals(self->b, o.b) && FloatEquals(self->a, o.a);
}

// Gives a color the same hash as the vector it converts to.
int32_t ColorGetHashCode(ColorScript* self) { return Vector4Hash(ColorToVector4(*self)); }

DravikString* ColorToString(ColorScript* self)
{
    return FormatValues("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {BoxSingle(self->r), BoxSingle(self->g), BoxSingle(self->b), BoxSingle(self->a)});
}

void Color32Ctor(Color32Script* self, uint8_t r, uint8_t g, uint8_t b, uint8_t a) { *self = {r, g, b, a}; }

DravikString* Color32ToString(Color32Script* self)
{
    return FormatValues("RGBA({0}, {1}, {2}, {3})", {BoxByte(self->r), BoxByte(self->g), BoxByte(self->b), BoxByte(self->a)});
}

// Below 0 and NaN give 0; the product is truncated toward zero.
uint8_t ChannelToByte(float channel)
{
    // Written as a negated >= because NaN fails every comparison: a test for channel < 0 would let
    // NaN through to the cast below, where the conversion is undefined.
    if (!(channel >= 0.0f))
        return 0;
    // The upper limit is applied before the multiplication, so the product never exceeds 255 and
    // fits the byte: 2.0 gives 255, and 0.5 gives 127.5, which becomes 127.
    return (uint8_t)(Mathf::Min(channel, 1.0f) * 255.0f);
}

// ---- LayerMask, RangeInt, PropertyName ----

int32_t LayerMaskToInt(LayerMaskScript mask) { return mask.m_Mask; }
// The number is stored unchanged as the mask, with no shift applied: 3 becomes mask 3.
LayerMaskScript IntToLayerMask(int32_t value) { return {value}; }
// The end is exclusive: start 3 and length 4 give 7, one past the last value 6. A length of 0
// gives an end equal to start.
int32_t RangeIntEnd(RangeIntScript* self) { return self->start + self->length; }

// Every way of making a PropertyName from a string in these functions comes through here, so equal
// strings are resolved by the same engine call.
PropertyNameScript PropertyNameFromString(DravikString* name)
{
    // The engine returns the struct through the reference parameter at the end of the signature,
    // so a zeroed local is prepared and its address passed.
    PropertyNameScript result{0};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,VorlaEngine.PropertyName&)", name,
                        &result);
    return result;
}

void PropertyNameCtorString(PropertyNameScript* self, DravikString* name) { *self = PropertyNameFromString(name); }
// Takes the id as given, with no engine call and no check that a string belongs to it.
void PropertyNameCtorId(PropertyNameScript* self, int32_t id) { self->id = id; }
void PropertyNameCtorCopy(PropertyNameScript* self, PropertyNameScript other) { self->id = other.id; }
PropertyNameScript PropertyNameImplicitString(DravikString* name) { return PropertyNameFromString(name); }
PropertyNameScript PropertyNameImplicitId(int32_t id) { return {id}; }
// Names are compared by id alone and no string is looked at. PropertyNameEquals uses the same rule
// and PropertyNameGetHashCode returns that id, so equal names also have equal hashes.
bool PropertyNameEquality(PropertyNameScript a, PropertyNameScript b) { return a.id == b.id; }

bool PropertyNameEquals(PropertyNameScript* self, DravikObject* other)
{
    PropertyNameScript o;
    return UnboxAs(other, o) && o.id == self->id;
}

int32_t PropertyNameGetHashCode(PropertyNameScript* self) { return self->id; }

// Prints the numeric id, not the text the name was made from: id 42 gives "PropertyName(42)".
DravikString* PropertyNameToString(PropertyNameScript* self)
{
    static DravikClass* const intClass = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    DravikObject* id = dravik_value_box(intClass, &self->id);
    // The address of the single local serves as an argument array of length 1.
    return dravik_string_format(dravik_string_new("PropertyName({0})"), &id, 1);
}

// ---- RectOffset ----

void RectOffsetCtor(RectOffsetScript* self)
{
    // Init does the set-up on the engine side. m_SourceStyle is not written here, so it keeps the
    // null of a newly allocated managed object, which RectOffsetFinalize takes to mean that this
    // instance owns its record.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::Init()", self);
}

// The record stays the owner's: this instance never frees it.
void RectOffsetCtorOwned(RectOffsetScript* self, DravikObject* sourceStyle, void* source)
{
    // This field decides ownership: RectOffsetFinalize skips the clean-up only while it is
    // non-null. The caller must therefore pass a real owner, as a null would make this instance
    // release a record that belongs to someone else.
    self->m_SourceStyle = sourceStyle;
    self->m_Ptr = source;
}

int32_t RectOffsetGetLeft(RectOffsetScript* self) { return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_left()", self); }
int32_t RectOffsetGetRight(RectOffsetScript* self) { return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_right()", self); }
int32_t RectOffsetGetTop(RectOffsetScript* self) { return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_top()", self); }
int32_t RectOffsetGetBottom(RectOffsetScript* self) { return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_bottom()", self); }
// The sum is asked of the engine and not built here from left and right; RectOffsetGetVertical
// does the same for the other axis.
int32_t RectOffsetGetHorizontal(RectOffsetScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_horizontal()", self);
}
int32_t RectOffsetGetVertical(RectOffsetScript* self) { return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_vertical()", self); }
void RectOffsetSetLeft(RectOffsetScript* self, int32_t v) { VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::set_left(System.Int32)", self, v); }
void RectOffsetSetRight(RectOffsetScript* self, int32_t v)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::set_right(System.Int32)", self, v);
}
void RectOffsetSetTop(RectOffsetScript* self, int32_t v) { VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::set_top(System.Int32)", self, v); }
void RectOffsetSetBottom(RectOffsetScript* self, int32_t v)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::set_bottom(System.Int32)", self, v);
}

// On the finalizer thread: only a record this instance owns is freed; the
// base finalizer runs also when the clean-up throws.
void RectOffsetFinalize(RectOffsetScript* self)
{
    // System.Object's own Finalize, found by name with zero parameters and looked up on the first
    // finalization only.
    static DravikMethod* const baseFinalize =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "Finalize", 0);
    // Kept as a lambda because it is needed on two paths, after a normal clean-up and after a
    // failed one; C++ has no finally block to share it. It does nothing when the base method has
    // no thunk.
    auto runBase = [self] {
        if (dravik_method_get_thunk(baseFinalize) != nullptr)
            dravik_runtime_invoke(baseFinalize, self, nullptr, nullptr);
    };
    try
    {
        // A null source style marks a record made by RectOffsetCtor, which must be released here;
        // otherwise it belongs to the style and outlives this object.
        if (self->m_SourceStyle == nullptr)
            VORLA_INTERNAL_CALL(void, "VorlaEngine.RectOffset::Cleanup()", self);
    }
    catch (const DravikManagedException&)
    {
        // The base finalizer runs before the exception is passed on, since the rethrow leaves the
        // function and the call at the end is not reached. Either way it runs once.
        runBase();
        // A bare throw passes on the original exception object unchanged.
        throw;
    }
    runBase();
}

DravikString* RectOffsetToString(RectOffsetScript* self)
{
    static DravikClass* const intClass = dravik_class_from_name(dravik_get_corlib(), "System", "Int32");
    // Boxing takes an address, so the values returned by the getters are first put in an array.
    // Its order, left, right, top, bottom, must match the l, r, t, b of the format.
    const int32_t sides[4] = {RectOffsetGetLeft(self), RectOffsetGetRight(self), RectOffsetGetTop(self), RectOffsetGetBottom(self)};
    return FormatValues("RectOffset (l:{0} r:{1} t:{2} b:{3})", {dravik_value_box(intClass, &sides[0]), dravik_value_box(intClass, &sides[1]),
                                                                 dravik_value_box(intClass, &sides[2]), dravik_value_box(intClass, &sides[3])});
}

// Shorthands for the flag combinations used in the tables below. They describe the members to the
// runtime and do not affect the C++ functions themselves.
constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
// For the methods that replace those of System.Object: Equals, GetHashCode and ToString. The
// virtual flag is what lets a call through the base class reach them.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
// The special-name flag marks members that languages treat in their own way; here these are
// constructors and property accessors, and with the static flag added also operators and static
// properties.
constexpr uint32_t kSpecial = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticSpecial = kPublicStatic | kDravikMethodSpecialName;
// Finalize is protected and virtual in System.Object, and the override has to be declared
// likewise.
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
// Sequential layout keeps the managed fields in their declared order, in line with the C++ structs
// that the functions read and write directly.
constexpr uint32_t kStruct = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassSerializable;
constexpr uint32_t kPrivateField = kDravikFieldPrivate;

// Each row gives the name, managed type, offset and flags of a field. The offsets come from
// offsetof and follow the C++ struct by themselves, but names and types are strings that must be
// changed by hand along with it.
const DravikFieldDefinition kRectFields[] = {
    {"m_XMin", "System.Single", offsetof(RectScript, m_XMin), kPrivateField},
    {"m_YMin", "System.Single", offsetof(RectScript, m_YMin), kPrivateField},
    {"m_Width", "System.Single", offsetof(RectScript, m_Width), kPrivateField},
    {"m_Height", "System.Single", offsetof(RectScript, m_Height), kPrivateField},
};
// Each row gives the name, return type, parameter types, flags and thunk. Functions whose first
// parameter is self use DravikInstanceThunkFor, static ones DravikThunkFor, and self is left out
// of the parameter list. The compiler does not compare the strings with the C++ signature, so both
// must be edited together. Overloads such as the two Contains differ only in the parameter string.
const DravikMethodDefinition kRectMethods[] = {
    {".ctor", "System.Void", "System.Single,System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&RectCtor>},
    {"get_zero", "VorlaEngine.Rect", "", kStaticSpecial, DravikThunkFor<&RectZero>},
    {"get_x", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetX>},
    {"set_x", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetX>},
    {"get_y", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetY>},
    {"set_y", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetY>},
    {"get_width", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetWidth>},
    {"set_width", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetWidth>},
    {"get_height", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetHeight>},
    {"set_height", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetHeight>},
    {"get_position", "VorlaEngine.Vector2", "", kSpecial, DravikInstanceThunkFor<&RectGetPosition>},
    {"get_size", "VorlaEngine.Vector2", "", kSpecial, DravikInstanceThunkFor<&RectGetSize>},
    {"get_min", "VorlaEngine.Vector2", "", kSpecial, DravikInstanceThunkFor<&RectGetMin>},
    {"get_max", "VorlaEngine.Vector2", "", kSpecial, DravikInstanceThunkFor<&RectGetMax>},
    {"get_center", "VorlaEngine.Vector2", "", kSpecial, DravikInstanceThunkFor<&RectGetCenter>},
    {"get_xMin", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetXMin>},
    {"set_xMin", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetXMin>},
    {"get_yMin", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetYMin>},
    {"set_yMin", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetYMin>},
    {"get_xMax", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetXMax>},
    {"set_xMax", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetXMax>},
    {"get_yMax", "System.Single", "", kSpecial, DravikInstanceThunkFor<&RectGetYMax>},
    {"set_yMax", "System.Void", "System.Single", kSpecial, DravikInstanceThunkFor<&RectSetYMax>},
    {"Contains", "System.Boolean", "VorlaEngine.Vector2", kPublic, DravikInstanceThunkFor<&RectContains2>},
    {"Contains", "System.Boolean", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&RectContains3>},
    {"Overlaps", "System.Boolean", "VorlaEngine.Rect", kPublic, DravikInstanceThunkFor<&RectOverlaps>},
    {"Overlaps", "System.Boolean", "VorlaEngine.Rect,System.Boolean", kPublic, DravikInstanceThunkFor<&RectOverlapsInverse>},
    {"OrderMinMax", "VorlaEngine.Rect", "VorlaEngine.Rect", kPrivateStatic, DravikThunkFor<&RectOrderMinMax>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Rect,VorlaEngine.Rect", kStaticSpecial, DravikThunkFor<&RectEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Rect,VorlaEngine.Rect", kStaticSpecial, DravikThunkFor<&RectInequality>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&RectEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&RectGetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&RectToString>},
};

const DravikFieldDefinition kBoundsFields[] = {
    {"m_Center", "VorlaEngine.Vector3", offsetof(BoundsScript, m_Center), kPrivateField},
    {"m_Extents", "VorlaEngine.Vector3", offsetof(BoundsScript, m_Extents), kPrivateField},
};
// SetMinMax and Encapsulate are ordinary public methods, so they go without the special-name flag
// that the accessors carry.
const DravikMethodDefinition kBoundsMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&BoundsCtor>},
    {"get_center", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&BoundsGetCenter>},
    {"set_center", "System.Void", "VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&BoundsSetCenter>},
    {"get_extents", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&BoundsGetExtents>},
    {"set_extents", "System.Void", "VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&BoundsSetExtents>},
    {"get_size", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&BoundsGetSize>},
    {"set_size", "System.Void", "VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&BoundsSetSize>},
    {"get_min", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&BoundsGetMin>},
    {"get_max", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&BoundsGetMax>},
    {"SetMinMax", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&BoundsSetMinMax>},
    {"Encapsulate", "System.Void", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&BoundsEncapsulate>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Bounds,VorlaEngine.Bounds", kStaticSpecial, DravikThunkFor<&BoundsEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Bounds,VorlaEngine.Bounds", kStaticSpecial, DravikThunkFor<&BoundsInequality>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&BoundsEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&BoundsGetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&BoundsToString>},
};

const DravikFieldDefinition kPlaneFields[] = {
    {"m_Normal", "VorlaEngine.Vector3", offsetof(PlaneScript, m_Normal), kPrivateField},
    {"m_Distance", "System.Single", offsetof(PlaneScript, m_Distance), kPrivateField},
};
// The & in "System.Single&" makes the second argument of Raycast a by-reference parameter,
// matching float& enter in PlaneRaycast.
const DravikMethodDefinition kPlaneMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&PlaneCtor>},
    {"Raycast", "System.Boolean", "VorlaEngine.Ray,System.Single&", kPublic, DravikInstanceThunkFor<&PlaneRaycast>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&PlaneToString>},
};

const DravikFieldDefinition kRayFields[] = {
    {"m_Origin", "VorlaEngine.Vector3", offsetof(RayScript, m_Origin), kPrivateField},
    {"m_Direction", "VorlaEngine.Vector3", offsetof(RayScript, m_Direction), kPrivateField},
};
const DravikMethodDefinition kRayMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3", kSpecial, DravikInstanceThunkFor<&RayCtor>},
    {"get_origin", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&RayGetOrigin>},
    {"get_direction", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&RayGetDirection>},
    {"GetPoint", "VorlaEngine.Vector3", "System.Single", kPublic, DravikInstanceThunkFor<&RayGetPoint>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&RayToString>},
};

// These rows give no flags, so they take the default of DravikFieldDefinition, unlike the private
// fields of Rect or Bounds.
const DravikFieldDefinition kColorFields[] = {
    {"r", "System.Single", offsetof(ColorScript, r)},
    {"g", "System.Single", offsetof(ColorScript, g)},
    {"b", "System.Single", offsetof(ColorScript, b)},
    {"a", "System.Single", offsetof(ColorScript, a)},
};
// The two op_Multiply rows and the two op_Implicit rows share a name; the parameter types tell
// them apart and must stay distinct.
const DravikMethodDefinition kColorMethods[] = {
    {".ctor", "System.Void", "System.Single,System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&ColorCtor>},
    {".ctor", "System.Void", "System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&ColorCtor3>},
    {"get_red", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorRed>},
    {"get_green", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorGreen>},
    {"get_blue", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorBlue>},
    {"get_white", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorWhite>},
    {"get_black", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorBlack>},
    {"get_yellow", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorYellow>},
    {"get_clear", "VorlaEngine.Color", "", kStaticSpecial, DravikThunkFor<&ColorClear>},
    {"op_Multiply", "VorlaEngine.Color", "VorlaEngine.Color,VorlaEngine.Color", kStaticSpecial, DravikThunkFor<&ColorMultiply>},
    {"op_Multiply", "VorlaEngine.Color", "VorlaEngine.Color,System.Single", kStaticSpecial, DravikThunkFor<&ColorScale>},
    {"Lerp", "VorlaEngine.Color", "VorlaEngine.Color,VorlaEngine.Color,System.Single", kPublicStatic, DravikThunkFor<&ColorLerp>},
    {"op_Implicit", "VorlaEngine.Vector4", "VorlaEngine.Color", kStaticSpecial, DravikThunkFor<&ColorToVector4>},
    {"op_Implicit", "VorlaEngine.Color", "VorlaEngine.Vector4", kStaticSpecial, DravikThunkFor<&Vector4ToColor>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Color,VorlaEngine.Color", kStaticSpecial, DravikThunkFor<&ColorEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Color,VorlaEngine.Color", kStaticSpecial, DravikThunkFor<&ColorInequality>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&ColorEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&ColorGetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ColorToString>},
};

const DravikFieldDefinition kColor32Fields[] = {
    {"r", "System.Byte", offsetof(Color32Script, r)},
    {"g", "System.Byte", offsetof(Color32Script, g)},
    {"b", "System.Byte", offsetof(Color32Script, b)},
    {"a", "System.Byte", offsetof(Color32Script, a)},
};
// Both conversions are defined further down, outside the unnamed namespace, because they are also
// callable from other C++ code; the table relies on their declarations being visible here.
const DravikMethodDefinition kColor32Methods[] = {
    {".ctor", "System.Void", "System.Byte,System.Byte,System.Byte,System.Byte", kSpecial, DravikInstanceThunkFor<&Color32Ctor>},
    {"op_Implicit", "VorlaEngine.Color32", "VorlaEngine.Color", kStaticSpecial, DravikThunkFor<&ColorToColor32>},
    {"op_Implicit", "VorlaEngine.Color", "VorlaEngine.Color32", kStaticSpecial, DravikThunkFor<&Color32ToColor>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&Color32ToString>},
};

const DravikFieldDefinition kLayerMaskFields[] = {
    {"m_Mask", "System.Int32", offsetof(LayerMaskScript, m_Mask), kPrivateField},
};
// One conversion in each direction, so scripts can use an int and a LayerMask interchangeably
// without a cast.
const DravikMethodDefinition kLayerMaskMethods[] = {
    {"op_Implicit", "System.Int32", "VorlaEngine.LayerMask", kStaticSpecial, DravikThunkFor<&LayerMaskToInt>},
    {"op_Implicit", "VorlaEngine.LayerMask", "System.Int32", kStaticSpecial, DravikThunkFor<&IntToLayerMask>},
};

const DravikFieldDefinition kRangeIntFields[] = {
    {"start", "System.Int32", offsetof(RangeIntScript, start)},
    {"length", "System.Int32", offsetof(RangeIntScript, length)},
};
const DravikMethodDefinition kRangeIntMethods[] = {
    {"get_end", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RangeIntEnd>},
};

// Init-only is C#'s readonly: scripts can read id but not assign it after construction. The native
// constructors write it directly through self.
const DravikFieldDefinition kPropertyNameFields[] = {
    {"id", "System.Int32", offsetof(PropertyNameScript, id), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kPropertyNameMethods[] = {
    {".ctor", "System.Void", "System.String", kSpecial, DravikInstanceThunkFor<&PropertyNameCtorString>},
    {".ctor", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&PropertyNameCtorId>},
    {".ctor", "System.Void", "VorlaEngine.PropertyName", kSpecial, DravikInstanceThunkFor<&PropertyNameCtorCopy>},
    {"op_Implicit", "VorlaEngine.PropertyName", "System.String", kStaticSpecial, DravikThunkFor<&PropertyNameImplicitString>},
    {"op_Implicit", "VorlaEngine.PropertyName", "System.Int32", kStaticSpecial, DravikThunkFor<&PropertyNameImplicitId>},
    {"op_Equality", "System.Boolean", "VorlaEngine.PropertyName,VorlaEngine.PropertyName", kStaticSpecial, DravikThunkFor<&PropertyNameEquality>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&PropertyNameEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&PropertyNameGetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&PropertyNameToString>},
};

// Exposes the same function that the PropertyName string constructor and conversion use.
const DravikMethodDefinition kPropertyNameUtilsMethods[] = {
    {"PropertyNameFromString", "VorlaEngine.PropertyName", "System.String", kPublicStatic, DravikThunkFor<&PropertyNameFromString>},
};

// m_Ptr is a native address that means nothing outside the running process, hence the
// not-serialized flag. m_SourceStyle is init-only because ownership is settled at construction.
const DravikFieldDefinition kRectOffsetFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(RectOffsetScript, m_Ptr), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_SourceStyle", "System.Object", offsetof(RectOffsetScript, m_SourceStyle), kPrivateField | kDravikFieldInitOnly},
};
// The constructor taking an owner and a pointer has family access, so ordinary scripts only get
// the parameterless one, whose record the instance owns. IntPtr stands for the void* of the C++
// function.
const DravikMethodDefinition kRectOffsetMethods[] = {
    {".ctor", "System.Void", "", kSpecial, DravikInstanceThunkFor<&RectOffsetCtor>},
    {".ctor", "System.Void", "System.Object,System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&RectOffsetCtorOwned>},
    {"get_left", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetLeft>},
    {"set_left", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&RectOffsetSetLeft>},
    {"get_right", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetRight>},
    {"set_right", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&RectOffsetSetRight>},
    {"get_top", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetTop>},
    {"set_top", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&RectOffsetSetTop>},
    {"get_bottom", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetBottom>},
    {"set_bottom", "System.Void", "System.Int32", kSpecial, DravikInstanceThunkFor<&RectOffsetSetBottom>},
    {"get_horizontal", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetHorizontal>},
    {"get_vertical", "System.Int32", "", kSpecial, DravikInstanceThunkFor<&RectOffsetGetVertical>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&RectOffsetFinalize>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&RectOffsetToString>},
};

// Each row ties a class name to its parent, flags, size, field table and method table; a new type
// becomes known through GetGeometryScriptClasses only once it has a row here. The structs name
// System.ValueType as parent, the two classes pass nullptr. Sealed together with abstract is how a
// C# static class is expressed, and PropertyNameUtils has no fields, so its size is that of a bare
// object.
const DravikClassDefinition kGeometryScriptClasses[] = {
    {"VorlaEngine", "Rect", "System.ValueType", kStruct, sizeof(RectScript), kRectFields, kRectMethods},
    {"VorlaEngine", "Bounds", "System.ValueType", kStruct, sizeof(BoundsScript), kBoundsFields, kBoundsMethods},
    {"VorlaEngine", "Plane", "System.ValueType", kStruct, sizeof(PlaneScript), kPlaneFields, kPlaneMethods},
    {"VorlaEngine", "Ray", "System.ValueType", kStruct, sizeof(RayScript), kRayFields, kRayMethods},
    {"VorlaEngine", "Color", "System.ValueType", kStruct, sizeof(ColorScript), kColorFields, kColorMethods},
    {"VorlaEngine", "Color32", "System.ValueType", kStruct, sizeof(Color32Script), kColor32Fields, kColor32Methods},
    {"VorlaEngine", "LayerMask", "System.ValueType", kStruct, sizeof(LayerMaskScript), kLayerMaskFields, kLayerMaskMethods},
    {"VorlaEngine", "RangeInt", "System.ValueType", kStruct, sizeof(RangeIntScript), kRangeIntFields, kRangeIntMethods},
    {"VorlaEngine", "PropertyName", "System.ValueType", kStruct, sizeof(PropertyNameScript), kPropertyNameFields, kPropertyNameMethods},
    {"VorlaEngine", "PropertyNameUtils", nullptr, kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), {},
     kPropertyNameUtilsMethods},
    {"VorlaEngine", "RectOffset", nullptr, kDravikClassPublic | kDravikClassSerializable | kDravikClassSequentialLayout,
     sizeof(RectOffsetScript), kRectOffsetFields, kRectOffsetMethods},
};
} // namespace

// Alpha goes through the same clamping and truncation as the color channels: (1, 0.5, 0, 2)
// becomes (255, 127, 0, 255).
Color32Script ColorToColor32(ColorScript c)
{
    return {ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a)};
}

// The float divisor makes this a float division, so 51 gives 0.2 and not 0. The results lie within
// 0 to 1.
ColorScript Color32ToColor(Color32Script c)
{
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The span refers to a constant table with static storage, so it remains valid for the whole run
// and the caller has nothing to free.
std::span<const DravikClassDefinition> GetGeometryScriptClasses()
{
    return kGeometryScriptClasses;
}
} // namespace VorlaEngineScripts
