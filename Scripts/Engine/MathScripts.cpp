/*
 * Implements the script-side vector, quaternion, matrix and scalar math as plain C++ functions and
 * publishes them to the managed runtime through constant class tables. A table row ties a script
 * name and signature to a thunk around one function, and GetMathScriptClasses hands out the whole
 * set. Constants such as zero and identity live in a static block per class, which the class
 * constructors fill and the getters read, so a constructor has to run before its getters.
 * Operators == on vectors and quaternions are tolerant, while Equals compares component by
 * component and agrees with NaN.
 */
#include "Scripts/Engine/MathScripts.h"

#include "Scripts/Engine/VorlaStringScripts.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <atomic>
#include <bit>
#include <cmath>

namespace VorlaEngineScripts
{
namespace
{
// Bounds of the comparisons, by their bit patterns.
const float kVectorEpsilonSquared = std::bit_cast<float>(0x2EDBE6FEu);   // 9.99999944e-11
// The constants are given by their bits, so the exact edge of a test does not hang on how a
// decimal literal is rounded. This one bounds a dot product, which is about 1 for two unit
// quaternions that match.
const float kQuaternionDotBound = std::bit_cast<float>(0x3F7FFFEFu);      // 0.999999
// A length at or below this counts as zero in Vector3Normalize.
const float kNormalizeBound = std::bit_cast<float>(0x3727C5ACu);          // 1e-5
// Relative part of the tolerance in Mathf::Approximately; it is multiplied by the larger magnitude
// of the two operands.
const float kApproximatelyScale = std::bit_cast<float>(0x358637BDu);      // 1e-6
// Pi / 180: 90 degrees become about 1.5708 radians.
const float kDegreesToRadians = std::bit_cast<float>(0x3C8EFA35u);        // 0.0174532924
// Keeps the divisor in MathfSmoothDamp above zero: a smooth time of 0 is taken as 0.0001.
const float kSmoothTimeFloor = std::bit_cast<float>(0x38D1B717u);         // 0.0001
// Coefficients of x squared and x cubed in the polynomial with which MathfSmoothDamp approximates
// an exponential decay.
const float kSmoothDampSquare = std::bit_cast<float>(0x3EF5C28Fu);        // 0.48
const float kSmoothDampCube = std::bit_cast<float>(0x3E70A3D7u);          // 0.235

// The noreturn mark lets the default cases of the value-returning indexers end here without a
// return statement, so the raise must not come back to its caller.
[[noreturn]] void RaiseIndexOutOfRange()
{
    dravik_raise_exception(dravik_get_exception_index_out_of_range());
}

// Shared first step of the Equals overrides: accepts the object only if it is a boxed T and then
// copies the value out. On false, out is left as it was, so callers must test the result before
// they read it.
template<class T>
bool UnboxAs(DravikObject* other, T& out)
{
    // The null test comes first, so the type test is asked about a real object only.
    if (other == nullptr || dravik_object_isinst(other, ScriptClassOf<T>()) == nullptr)
        return false;
    // The unboxed pointer is read as a T without a further check; the type test above is what
    // makes the cast valid.
    out = *static_cast<T*>(dravik_object_unbox(other));
    return true;
}

// ---- statics, stored once by the type initializers in the order of their tables ----

struct Vector2Statics
{
    // The class constructor fills this block by position and all members have the same type, so
    // swapping two of them here without swapping the initializer would compile and exchange their
    // values. The field table finds the members by offsetof and follows a move by itself.
    Vector2Script zeroVector, oneVector, upVector, downVector, leftVector, rightVector, positiveInfinityVector, negativeInfinityVector;
};
struct Vector3Statics
{
    // Filled by position as well: forward is +z and back is -z, after the same six vectors that
    // Vector2 has.
    Vector3Script zeroVector, oneVector, upVector, downVector, leftVector, rightVector, forwardVector, backVector,
        positiveInfinityVector, negativeInfinityVector;
};
struct Vector4Statics
{
    Vector4Script zeroVector, oneVector, positiveInfinityVector, negativeInfinityVector;
};
struct QuaternionStatics
{
    QuaternionScript identityQuaternion;
};
struct Matrix4x4Statics
{
    // Two full matrices of 16 floats, stored one after the other.
    Matrix4x4Script zeroMatrix, identityMatrix;
};
struct MathfStatics
{
    // Computed at class construction from the MathfInternal block rather than written as a
    // constant.
    float Epsilon;
};
// Inputs for Mathf's Epsilon: two candidate values and the flag that picks between them.
struct MathfInternalStatics
{
    float FloatMinNormal;
    float FloatMinDenormal;
    bool IsFlushToZeroEnabled;
};

// Views the runtime's raw static storage of class T as the given struct. Nothing ties the two
// template arguments together, so each call must pair a class with the struct whose size and
// offsets are registered for it in the tables below. The reference is writable; the class
// constructors store through it.
template<class Statics, class T>
Statics& StaticsOf()
{
    return *static_cast<Statics*>(dravik_class_get_static_data(ScriptClassOf<T>()));
}

// Mathf and MathfInternal have no instance struct in this code, so these tags carry just the class
// name that StaticsOf needs to find their storage.
struct MathfTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Mathf";
};
struct MathfInternalTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.MathfInternal";
};

constexpr float kInf = INFINITY;

void Vector2ClassConstructor()
{
    // Order: zero, one, up, down, left, right, then both infinities. Up is +y and right is +x.
    StaticsOf<Vector2Statics, Vector2Script>() = {{0, 0}, {1, 1}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}, {kInf, kInf}, {-kInf, -kInf}};
}

void Vector3ClassConstructor()
{
    StaticsOf<Vector3Statics, Vector3Script>() = {{0, 0, 0},  {1, 1, 1},  {0, 1, 0},  {0, -1, 0},          {-1, 0, 0},
                                                  {1, 0, 0},  {0, 0, 1},  {0, 0, -1}, {kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
}

void Vector4ClassConstructor()
{
    StaticsOf<Vector4Statics, Vector4Script>() = {{0, 0, 0, 0}, {1, 1, 1, 1}, {kInf, kInf, kInf, kInf}, {-kInf, -kInf, -kInf, -kInf}};
}

void QuaternionClassConstructor()
{
    // No rotation: the vector part is 0 and w, the last component, is 1.
    StaticsOf<QuaternionStatics, QuaternionScript>().identityQuaternion = {0, 0, 0, 1};
}

void Matrix4x4ClassConstructor()
{
    Matrix4x4Statics& s = StaticsOf<Matrix4x4Statics, Matrix4x4Script>();
    s.zeroMatrix = {};
    // Element index is row + 4 * column, so the ones stand at 0, 5, 10 and 15.
    s.identityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// The two smallest floats are volatile statics: each store is fenced.
void MathfInternalClassConstructor()
{
    MathfInternalStatics& s = StaticsOf<MathfInternalStatics, MathfInternalTag>();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // 0x00800000 is the smallest normal float, 2^-126 or about 1.18e-38.
    s.FloatMinNormal = std::bit_cast<float>(0x00800000u);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // 0x00000001 is the smallest denormal float, 2^-149 or about 1.4e-45.
    s.FloatMinDenormal = std::bit_cast<float>(0x00000001u);
    // A plain store without a fence of its own. With true here, MathfClassConstructor picks the
    // normal value.
    s.IsFlushToZeroEnabled = true;
}

// Depends on MathfInternal's block having been filled: the flag and both candidates are read from
// it, and values read too early would be frozen into Epsilon.
void MathfClassConstructor()
{
    const MathfInternalStatics& internal = StaticsOf<MathfInternalStatics, MathfInternalTag>();
    // Where denormals are flushed to zero, the smallest denormal would act as 0 in arithmetic, so
    // the smallest normal float is taken instead. With the flag as stored above, Epsilon is about
    // 1.18e-38.
    const float epsilon = internal.IsFlushToZeroEnabled ? internal.FloatMinNormal : internal.FloatMinDenormal;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    StaticsOf<MathfStatics, MathfTag>().Epsilon = epsilon;
}

// ---- Vector2 ----

void Vector2Ctor(Vector2Script* self, float x, float y)
{
    *self = {x, y};
}

float Vector2GetItem(Vector2Script* self, int32_t index)
{
    // Only 0 and 1 are valid; a negative or larger index raises the script exception and does not
    // return.
    switch (index)
    {
        case 0: return self->x;
        case 1: return self->y;
        default: RaiseIndexOutOfRange();
    }
}

void Vector2SetItem(Vector2Script* self, int32_t index, float value)
{
    // On a bad index the exception is raised before anything is written, so the vector keeps its
    // value.
    switch (index)
    {
        case 0: self->x = value; break;
        case 1: self->y = value; break;
        default: RaiseIndexOutOfRange();
    }
}

// Multiplies component by component: (2, 3) and (4, 5) give (8, 15), whereas the dot product of
// the same pair is 23.
Vector2Script Vector2Scale(Vector2Script a, Vector2Script b) { return {a.x * b.x, a.y * b.y}; }
float Vector2Dot(Vector2Script a, Vector2Script b) { return a.x * b.x + a.y * b.y; }
float Vector2SqrMagnitude(Vector2Script* self) { return self->x * self->x + self->y * self->y; }
Vector2Script Vector2Add(Vector2Script a, Vector2Script b) { return {a.x + b.x, a.y + b.y}; }
Vector2Script Vector2Subtract(Vector2Script a, Vector2Script b) { return {a.x - b.x, a.y - b.y}; }
Vector2Script Vector2Multiply(Vector2Script a, float d) { return {a.x * d, a.y * d}; }
// No test for d = 0: IEEE division gives an infinity, or NaN for a zero component, and no
// exception is raised.
Vector2Script Vector2Divide(Vector2Script a, float d) { return {a.x / d, a.y / d}; }
// The two implicit conversions: z is dropped on the way to Vector2 and comes back as 0, so a round
// trip from Vector3 loses it.
Vector2Script Vector2FromVector3(Vector3Script v) { return {v.x, v.y}; }
Vector3Script Vector2ToVector3(Vector2Script v) { return {v.x, v.y, 0}; }

bool Vector2Equality(Vector2Script a, Vector2Script b)
{
    Vector2Script d = Vector2Subtract(a, b);
    // Compares the squared distance with a squared bound, which saves the root; vectors closer
    // than about 1e-5 are equal. A gap of 0.000005 on one axis squares to 2.5e-11 and passes, a
    // gap of 0.00002 squares to 4e-10 and fails. Infinity minus infinity is NaN, and the test is
    // then false.
    return Vector2SqrMagnitude(&d) < kVectorEpsilonSquared;
}

// Defined as the negation, so == and != cannot both hold, even where the difference is NaN.
bool Vector2Inequality(Vector2Script a, Vector2Script b) { return !Vector2Equality(a, b); }

bool Vector2Equals(Vector2Script* self, DravikObject* other)
{
    Vector2Script o;
    // The local o has no value until UnboxAs returns true; the short-circuit keeps it from being
    // read before that. Unlike operator ==, there is no tolerance here.
    return UnboxAs(other, o) && FloatEquals(self->x, o.x) && FloatEquals(self->y, o.y);
}

int32_t Vector2GetHashCode(Vector2Script* self)
{
    // The shift makes the order of components count and keeps equal ones from cancelling: (1, 1)
    // gives 0x3F800000 ^ 0xFE000000 = 0xC1800000, where a plain xor would give 0.
    return FloatHash(self->x) ^ (FloatHash(self->y) << 2);
}

DravikString* Vector2ToString(Vector2Script* self)
{
    // F1 asks for one decimal, so the text is rounded and two different vectors may print alike.
    // The values are boxed because they are handed over as objects.
    return FormatValues("({0:F1}, {1:F1})", {BoxSingle(self->x), BoxSingle(self->y)});
}

// The getters return by value, so a caller that changes its result does not change the stored
// constant.
Vector2Script Vector2Zero() { return StaticsOf<Vector2Statics, Vector2Script>().zeroVector; }
Vector2Script Vector2One() { return StaticsOf<Vector2Statics, Vector2Script>().oneVector; }
Vector2Script Vector2Up() { return StaticsOf<Vector2Statics, Vector2Script>().upVector; }
Vector2Script Vector2Right() { return StaticsOf<Vector2Statics, Vector2Script>().rightVector; }

// ---- Vector3 ----

void Vector3Ctor(Vector3Script* self, float x, float y, float z)
{
    *self = {x, y, z};
}

void Vector3Ctor2(Vector3Script* self, float x, float y)
{
    *self = {x, y, 0};
}

float Vector3GetItem(Vector3Script* self, int32_t index)
{
    // Same contract as the Vector2 indexer, with 2 for z.
    switch (index)
    {
        case 0: return self->x;
        case 1: return self->y;
        case 2: return self->z;
        default: RaiseIndexOutOfRange();
    }
}

void Vector3SetItem(Vector3Script* self, int32_t index, float value)
{
    // A bad index raises before any component is touched.
    switch (index)
    {
        case 0: self->x = value; break;
        case 1: self->y = value; break;
        case 2: self->z = value; break;
        default: RaiseIndexOutOfRange();
    }
}

// The operators below take their operands by value and build a new vector, so neither operand
// changes.
Vector3Script Vector3Add(Vector3Script a, Vector3Script b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3Script Vector3Subtract(Vector3Script a, Vector3Script b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3Script Vector3Multiply(Vector3Script a, float d) { return {a.x * d, a.y * d, a.z * d}; }
// Separate function for the scalar on the left, since the script side registers op_Multiply once
// for each operand order.
Vector3Script Vector3MultiplyLeft(float d, Vector3Script a) { return {a.x * d, a.y * d, a.z * d}; }
// Divides each component rather than multiplying by 1 / d, which would round twice. A zero d gives
// infinities or NaN.
Vector3Script Vector3Divide(Vector3Script a, float d) { return {a.x / d, a.y / d, a.z / d}; }
// The sum runs x, y, then z. Float addition is not associative, so another grouping could change
// the last bit of lengths and of the comparisons built on them.
float Vector3SqrMagnitude(Vector3Script v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
// Property form of the static method above: it takes the instance by pointer, as the instance
// thunk requires, and forwards its value.
float Vector3SqrMagnitudeOf(Vector3Script* self) { return Vector3SqrMagnitude(*self); }
Vector3Script Vector3Normalized(Vector3Script* self) { return Vector3Normalize(*self); }
// Length of the difference: (0, 0, 0) and (3, 4, 0) give 5.
float Vector3Distance(Vector3Script a, Vector3Script b) { return Vector3Magnitude(Vector3Subtract(a, b)); }

Vector3Script Vector3Lerp(Vector3Script a, Vector3Script b, float t)
{
    // Clamping keeps the result between the end points: with x from 0 to 10, t = 0.25 gives 2.5
    // and t = 2 gives 10, not 20.
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

bool Vector3Inequality(Vector3Script a, Vector3Script b) { return !Vector3Equality(a, b); }

bool Vector3EqualsObject(Vector3Script* self, DravikObject* other)
{
    Vector3Script o;
    // The component test is shared with other callers through Vector3Equals; it is exact, so
    // vectors that are == may still differ here.
    return UnboxAs(other, o) && Vector3Equals(*self, o);
}

int32_t Vector3GetHashCode(Vector3Script* self) { return Vector3Hash(*self); }

DravikString* Vector3ToString(Vector3Script* self)
{
    return FormatValues("({0:F1}, {1:F1}, {2:F1})", {BoxSingle(self->x), BoxSingle(self->y), BoxSingle(self->z)});
}

Vector3Script Vector3Zero() { return StaticsOf<Vector3Statics, Vector3Script>().zeroVector; }
Vector3Script Vector3One() { return StaticsOf<Vector3Statics, Vector3Script>().oneVector; }
Vector3Script Vector3Up() { return StaticsOf<Vector3Statics, Vector3Script>().upVector; }
Vector3Script Vector3Down() { return StaticsOf<Vector3Statics, Vector3Script>().downVector; }
Vector3Script Vector3Left() { return StaticsOf<Vector3Statics, Vector3Script>().leftVector; }
Vector3Script Vector3Right() { return StaticsOf<Vector3Statics, Vector3Script>().rightVector; }
Vector3Script Vector3Forward() { return StaticsOf<Vector3Statics, Vector3Script>().forwardVector; }
Vector3Script Vector3Back() { return StaticsOf<Vector3Statics, Vector3Script>().backVector; }

// ---- Vector4 ----

void Vector4Ctor(Vector4Script* self, float x, float y, float z, float w)
{
    *self = {x, y, z, w};
}

float Vector4GetItem(Vector4Script* self, int32_t index)
{
    // Must come before the access, which indexes from x and would otherwise read outside the
    // struct.
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange();
    // Treats the struct as an array of four floats, which relies on x, y, z and w lying next to
    // each other in this order.
    return (&self->x)[index];
}

void Vector4SetItem(Vector4Script* self, int32_t index, float value)
{
    // Checked before the write; an index of 4 would store past the end of the struct.
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange();
    (&self->x)[index] = value;
}

float Vector4Dot(Vector4Script a, Vector4Script b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The squared length is the dot product of the vector with itself, so the two cannot drift apart.
float Vector4SqrMagnitude(Vector4Script v) { return Vector4Dot(v, v); }
float Vector4SqrMagnitudeOf(Vector4Script* self) { return Vector4Dot(*self, *self); }
Vector4Script Vector4Subtract(Vector4Script a, Vector4Script b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector4Script Vector4Multiply(Vector4Script a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
Vector4Script Vector4Divide(Vector4Script a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
// Drops w without dividing by it.
Vector3Script Vector4ToVector3(Vector4Script v) { return {v.x, v.y, v.z}; }
bool Vector4Inequality(Vector4Script a, Vector4Script b) { return !Vector4Equality(a, b); }

bool Vector4EqualsObject(Vector4Script* self, DravikObject* other)
{
    Vector4Script o;
    // Each component must match exactly, or both be NaN; o is read only after a successful unbox.
    return UnboxAs(other, o) && FloatEquals(self->x, o.x) && FloatEquals(self->y, o.y) && FloatEquals(self->z, o.z) &&
           FloatEquals(self->w, o.w);
}

int32_t Vector4GetHashCode(Vector4Script* self) { return Vector4Hash(*self); }

// Vector4 and Quaternion share their format text.
constexpr const char* kFourValueFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

DravikString* Vector4ToString(Vector4Script* self)
{
    return FormatValues(kFourValueFormat, {BoxSingle(self->x), BoxSingle(self->y), BoxSingle(self->z), BoxSingle(self->w)});
}

Vector4Script Vector4Zero() { return StaticsOf<Vector4Statics, Vector4Script>().zeroVector; }

// ---- Quaternion ----

void QuaternionCtor(QuaternionScript* self, float x, float y, float z, float w)
{
    *self = {x, y, z, w};
}

float QuaternionDot(QuaternionScript a, QuaternionScript b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Meant for unit quaternions, whose dot product is the cosine of half the angle between the
// rotations. The sign counts: q and -q describe the same rotation but have a dot product of -1, so
// they compare unequal. Lengths are not divided out, so a zero quaternion is not even equal to
// itself.
bool QuaternionEquality(QuaternionScript a, QuaternionScript b) { return QuaternionDot(a, b) > kQuaternionDotBound; }
bool QuaternionInequality(QuaternionScript a, QuaternionScript b) { return !QuaternionEquality(a, b); }

// Not normalized first.
Vector3Script QuaternionRotate(QuaternionScript q, Vector3Script v)
{
    // Forms the rows of the rotation matrix from doubled products and applies them to v. For 90
    // degrees about z, z = w = 0.7071: zz and wz are both 1 and the other products are 0, so (1,
    // 0, 0) becomes (1 - 1, 0 + 1, 0) = (0, 1, 0), up to rounding.
    const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

QuaternionScript QuaternionInverse(QuaternionScript rotation)
{
    // Both quaternions travel by address, as the & marks in the signature text say: the first is
    // the input, the second receives the answer. The order and types of the arguments must follow
    // that text.
    QuaternionScript result{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Quaternion::INTERNAL_CALL_Inverse(VorlaEngine.Quaternion&,VorlaEngine.Quaternion&)", &rotation,
                        &result);
    return result;
}

// Takes radians. The public Euler methods convert from degrees first, so calling this with degrees
// would give a wrong rotation.
QuaternionScript QuaternionInternalFromEulerRad(Vector3Script euler)
{
    QuaternionScript result{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(VorlaEngine.Vector3&,VorlaEngine.Quaternion&)",
                        &euler, &result);
    return result;
}

QuaternionScript QuaternionEulerVector(Vector3Script euler)
{
    return QuaternionInternalFromEulerRad(Vector3Multiply(euler, kDegreesToRadians));
}

QuaternionScript QuaternionEuler(float x, float y, float z)
{
    // Converts before the call just as the vector overload does: (0, 90, 0) goes on as about (0,
    // 1.5708, 0).
    return QuaternionInternalFromEulerRad(Vector3Multiply({x, y, z}, kDegreesToRadians));
}

bool QuaternionEqualsObject(QuaternionScript* self, DravikObject* other)
{
    QuaternionScript o;
    // Compares components, not rotations: a pair that passes the dot test of operator == can fail
    // here on a small difference.
    return UnboxAs(other, o) && FloatEquals(self->x, o.x) && FloatEquals(self->y, o.y) && FloatEquals(self->z, o.z) &&
           FloatEquals(self->w, o.w);
}

int32_t QuaternionGetHashCode(QuaternionScript* self)
{
    // Uses the Vector4 hash of the same four numbers.
    return Vector4Hash({self->x, self->y, self->z, self->w});
}

DravikString* QuaternionToString(QuaternionScript* self)
{
    return FormatValues(kFourValueFormat, {BoxSingle(self->x), BoxSingle(self->y), BoxSingle(self->z), BoxSingle(self->w)});
}

// Returned as a copy, like the vector constants.
QuaternionScript QuaternionIdentity() { return StaticsOf<QuaternionStatics, QuaternionScript>().identityQuaternion; }

// ---- Matrix4x4 ----

void Matrix4x4Ctor(Matrix4x4Script* self, Vector4Script c0, Vector4Script c1, Vector4Script c2, Vector4Script c3)
{
    // Gathers the arguments in an array so the loops can index them. Storage is column by column:
    // element r of column c goes to m[r + 4 * c], so c3.x lands in m[12].
    const Vector4Script columns[4] = {c0, c1, c2, c3};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            self->m[r + 4 * c] = (&columns[c].x)[r];
}

Vector4Script Matrix4x4GetColumn(Matrix4x4Script* self, int32_t index)
{
    // The check must precede the pointer arithmetic: index 4 would start at m[16], past the end.
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange();
    const float* c = &self->m[4 * index];
    return {c[0], c[1], c[2], c[3]};
}

Vector3Script Matrix4x4MultiplyPoint3x4(Matrix4x4Script* self, Vector3Script p)
{
    // Uses the upper three rows only: columns 0 to 2 rotate and scale, and m[12] to m[14] add the
    // translation. The bottom row is ignored, so the result is right only for matrices whose
    // bottom row is 0, 0, 0, 1; others need Matrix4x4MultiplyPoint.
    const float* m = self->m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// No test for w = 0: the IEEE result.
Vector3Script Matrix4x4MultiplyPoint(Matrix4x4Script* self, Vector3Script p)
{
    const float* m = self->m;
    const Vector3Script v = Matrix4x4MultiplyPoint3x4(self, p);
    // The bottom row applied to the point gives the homogeneous w, and its reciprocal scales the
    // result. If that row yields 2, each coordinate is halved; for an affine matrix it yields 1
    // and the result equals that of the 3x4 form.
    const float w = 1.0f / (m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]);
    return {v.x * w, v.y * w, v.z * w};
}

Matrix4x4Script Matrix4x4TRS(Vector3Script position, QuaternionScript rotation, Vector3Script scale)
{
    // The native side writes its answer through the last pointer; the three inputs also go by
    // address, in the order that the signature text lists them.
    Matrix4x4Script result{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Matrix4x4::INTERNAL_CALL_TRS(VorlaEngine.Vector3&,VorlaEngine.Quaternion&,VorlaEngine.Vector3&,"
                        "VorlaEngine.Matrix4x4&)",
                        &position, &rotation, &scale, &result);
    return result;
}

bool Matrix4x4EqualsObject(Matrix4x4Script* self, DravikObject* other)
{
    Matrix4x4Script o;
    if (!UnboxAs(other, o))
        return false;
    // Goes column by column and stops at the first one that differs.
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector4Script mine = Matrix4x4GetColumn(self, i);
        const Vector4Script theirs = Matrix4x4GetColumn(&o, i);
        // The column of the other matrix is boxed because Vector4EqualsObject takes an object.
        // This keeps the comparison identical to Vector4's Equals, NaN rule included.
        if (!Vector4EqualsObject(&mine, dravik_value_box(ScriptClassOf<Vector4Script>(), &theirs)))
            return false;
    }
    return true;
}

int32_t Matrix4x4GetHashCode(Matrix4x4Script* self)
{
    int32_t h[4];
    for (int32_t i = 0; i < 4; ++i)
        h[i] = Vector4Hash(Matrix4x4GetColumn(self, i));
    // Combines the four column hashes with the same shifts that Vector4Hash uses for its
    // components, so swapping two columns normally changes the result.
    return h[0] ^ (h[1] << 2) ^ (h[2] >> 2) ^ (h[3] >> 1);
}

DravikString* Matrix4x4ToString(Matrix4x4Script* self)
{
    const float* m = self->m;
    // Storage is by column but the text is by row, hence the indices 0, 4, 8, 12 for the first
    // line. Values have five decimals, tabs between them, and a line break also after the last
    // row.
    return FormatValues("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                        "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                        {BoxSingle(m[0]), BoxSingle(m[4]), BoxSingle(m[8]), BoxSingle(m[12]), BoxSingle(m[1]), BoxSingle(m[5]),
                         BoxSingle(m[9]), BoxSingle(m[13]), BoxSingle(m[2]), BoxSingle(m[6]), BoxSingle(m[10]), BoxSingle(m[14]),
                         BoxSingle(m[3]), BoxSingle(m[7]), BoxSingle(m[11]), BoxSingle(m[15])});
}

// ---- Mathf ----

float MathfSin(float f) { return (float)std::sin((double)f); }
float MathfCos(float f) { return (float)std::cos((double)f); }
// Like its neighbours, it works in double and rounds once to float at the end.
float MathfPow(float f, float p) { return (float)std::pow((double)f, (double)p); }
float MathfExp(float f) { return (float)std::exp((double)f); }
// Natural logarithm: 0 gives negative infinity and a negative argument gives NaN.
float MathfLog(float f) { return (float)std::log((double)f); }

// The class library's logarithm to a base, with its special bases.
float MathfLogBase(float f, float p)
{
    const double a = f, base = p;
    // Base 1 has no logarithm, since log(1) = 0 would be the divisor. Bases 0 and infinity are
    // refused except for a = 1, where the quotient is a zero. An ordinary case such as f = 8, p =
    // 2 passes and gives 3.
    if (std::isnan(a) || std::isnan(base) || base == 1.0 || (a != 1.0 && (base == 0.0 || std::isinf(base))))
        return NAN;
    return (float)(std::log(a) / std::log(base));
}

// A negative argument gives NaN, not an exception.
float MathfSqrt(float f) { return std::sqrt(f); }
float MathfAbs(float f) { return std::fabs(f); }
int32_t MathfAbsInt(int32_t v) { return v < 0 ? -v : v; }
int32_t MathfMinInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MathfMaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
float MathfCeil(float f) { return std::ceil(f); }
float MathfFloor(float f) { return std::floor(f); }
// Ties go to the even neighbour (the default rounding mode).
float MathfRound(float f) { return (float)std::nearbyint((double)f); }
int32_t MathfCeilToInt(float f) { return (int32_t)std::ceil((double)f); }
// Floor comes before the cast because the cast alone truncates towards zero: -1.5 gives -2 here,
// but would give -1 without it.
int32_t MathfFloorToInt(float f) { return (int32_t)std::floor((double)f); }
// Ties follow MathfRound: 2.5 gives 2 and 3.5 gives 4.
int32_t MathfRoundToInt(float f) { return (int32_t)std::nearbyint((double)f); }
// Zero counts as positive, so the result is never 0. NaN fails the comparison and gives -1.
float MathfSign(float f) { return f >= 0 ? 1.0f : -1.0f; }

float MathfClamp(float value, float min, float max)
{
    // The lower bound is tested first, so it wins if min exceeds max and the value is below both.
    // NaN fails both tests and is returned as it is.
    if (value < min)
        return min;
    return value > max ? max : value;
}

int32_t MathfClampInt(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    return value > max ? max : value;
}

// Limits t to 0..1, so it does not extrapolate beyond a or b.
float MathfLerp(float a, float b, float t) { return a + (b - a) * Mathf::Clamp01(t); }

float MathfInverseLerp(float a, float b, float value)
{
    // Equal ends would divide by zero, so they give 0. Reversed ends work: a = 20, b = 10, value =
    // 15 gives -5 / -10 = 0.5. Values outside the span end up at 0 or 1.
    return a != b ? Mathf::Clamp01((value - a) / (b - a)) : 0.0f;
}

float MathfRepeat(float t, float length)
{
    // Floor, rather than truncation, brings negative t into range: t = -1 with length 3 gives -1 -
    // (-1 * 3) = 2, and t = 7 gives 7 - 2 * 3 = 1. A length of 0 gives NaN, which passes the tests
    // below unchanged.
    const float r = t - std::floor(t / length) * length;
    // Rounding can push the result slightly outside the interval; these two tests bring it back to
    // 0 or length.
    if (r < 0)
        return 0;
    return r > length ? length : r;
}

// One step of a critically damped spring towards target. The velocity is carried by the caller
// between steps: it is read here and written back, so the same variable must be passed each time.
float MathfSmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // The floor comes first because the next line divides by this value.
    smoothTime = Mathf::Max(kSmoothTimeFloor, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without calling it. For smoothTime = 1 and deltaTime = 0.5, x is 1 and
    // k is 1 / 2.715 = 0.3683, against 0.3679 for the true exponential.
    const float k = 1.0f / (1.0f + x + kSmoothDampSquare * x * x + kSmoothDampCube * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed: from 0 to 10 with maxSpeed = 3 and smoothTime = 1,
    // change is -3 instead of -10 and goal becomes 3. An infinite maxSpeed leaves the distance
    // alone.
    const float change = MathfClamp(current - target, -maxChange, maxChange);
    const float goal = current - change;
    // Continues the example with no cap and no starting velocity: omega = 2, change = -10, temp =
    // (0 - 20) * 0.5 = -10, so output = 10 + (-20 * 0.3683) = 2.63 and the new velocity is 20 *
    // 0.3683 = 7.37.
    const float temp = (velocity + omega * change) * deltaTime;
    float output = goal + (change + temp) * k;
    // True when the step has reached or passed the target. Going up, both sides are true once
    // output exceeds target; going down, both are false once output is at or below it. The real
    // target is used, not the capped goal.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        // Output has just been set to target, so for a nonzero deltaTime the velocity becomes 0
        // and the motion stops there instead of swinging back.
        velocity = (output - target) / deltaTime;
    }
    else
        velocity = (velocity - omega * temp) * k;
    return output;
}

int32_t MathfNextPowerOfTwo(int32_t value)
{
    // The one Mathf operation here that goes to the native side; it is found by its full signature
    // text.
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Mathf::NextPowerOfTwo(System.Int32)", value);
}

// Flag sets for the method tables. The SpecialName ones are for constructors, property accessors,
// indexers and operators.
constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kSpecial = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticSpecial = kPublicStatic | kDravikMethodSpecialName;
// Class constructors are private and static.
constexpr uint32_t kClassConstructor = kPrivateStatic | kDravikMethodSpecialName;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
// Value types are sealed and laid out in declaration order, in keeping with the offsets that the
// field tables register.
constexpr uint32_t kStruct = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassSerializable |
                             kDravikClassBeforeFieldInit;

// The offset counts from the start of the class's static block, not from an instance; the static
// flag marks the difference. The member name doubles as the script field name, so renaming a
// member renames the field.
#define VORLA_STATIC_FIELD(Statics, name, type) {#name, type, offsetof(Statics, name), kPrivateStaticField}

const DravikFieldDefinition kVector2Fields[] = {
    {"x", "System.Single", offsetof(Vector2Script, x)},
    {"y", "System.Single", offsetof(Vector2Script, y)},
    VORLA_STATIC_FIELD(Vector2Statics, zeroVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, oneVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, upVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, downVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, leftVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, rightVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, positiveInfinityVector, "VorlaEngine.Vector2"),
    VORLA_STATIC_FIELD(Vector2Statics, negativeInfinityVector, "VorlaEngine.Vector2"),
};
// A row holds name, return type, parameter types, flags and thunk. Functions with a self pointer
// need DravikInstanceThunkFor and the others DravikThunkFor. The type texts are plain strings, so
// the compiler does not notice when one stops matching its C++ function.
const DravikMethodDefinition kVector2Methods[] = {
    {".ctor", "System.Void", "System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&Vector2Ctor>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&Vector2ClassConstructor>},
    {"get_Item", "System.Single", "System.Int32", kSpecial, DravikInstanceThunkFor<&Vector2GetItem>},
    {"set_Item", "System.Void", "System.Int32,System.Single", kSpecial, DravikInstanceThunkFor<&Vector2SetItem>},
    {"Scale", "VorlaEngine.Vector2", "VorlaEngine.Vector2,VorlaEngine.Vector2", kPublicStatic, DravikThunkFor<&Vector2Scale>},
    {"Dot", "System.Single", "VorlaEngine.Vector2,VorlaEngine.Vector2", kPublicStatic, DravikThunkFor<&Vector2Dot>},
    {"get_sqrMagnitude", "System.Single", "", kSpecial, DravikInstanceThunkFor<&Vector2SqrMagnitude>},
    {"op_Addition", "VorlaEngine.Vector2", "VorlaEngine.Vector2,VorlaEngine.Vector2", kStaticSpecial, DravikThunkFor<&Vector2Add>},
    {"op_Subtraction", "VorlaEngine.Vector2", "VorlaEngine.Vector2,VorlaEngine.Vector2", kStaticSpecial, DravikThunkFor<&Vector2Subtract>},
    {"op_Multiply", "VorlaEngine.Vector2", "VorlaEngine.Vector2,System.Single", kStaticSpecial, DravikThunkFor<&Vector2Multiply>},
    {"op_Division", "VorlaEngine.Vector2", "VorlaEngine.Vector2,System.Single", kStaticSpecial, DravikThunkFor<&Vector2Divide>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Vector2", kStaticSpecial, DravikThunkFor<&Vector2Equality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Vector2", kStaticSpecial, DravikThunkFor<&Vector2Inequality>},
    {"op_Implicit", "VorlaEngine.Vector2", "VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector2FromVector3>},
    {"op_Implicit", "VorlaEngine.Vector3", "VorlaEngine.Vector2", kStaticSpecial, DravikThunkFor<&Vector2ToVector3>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&Vector2Equals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&Vector2GetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&Vector2ToString>},
    {"get_zero", "VorlaEngine.Vector2", "", kStaticSpecial, DravikThunkFor<&Vector2Zero>},
    {"get_one", "VorlaEngine.Vector2", "", kStaticSpecial, DravikThunkFor<&Vector2One>},
    {"get_up", "VorlaEngine.Vector2", "", kStaticSpecial, DravikThunkFor<&Vector2Up>},
    {"get_right", "VorlaEngine.Vector2", "", kStaticSpecial, DravikThunkFor<&Vector2Right>},
};

// Instance offsets refer to Vector3Script and static ones to Vector3Statics; the two ranges
// overlap and are told apart by the flags.
const DravikFieldDefinition kVector3Fields[] = {
    {"x", "System.Single", offsetof(Vector3Script, x)},
    {"y", "System.Single", offsetof(Vector3Script, y)},
    {"z", "System.Single", offsetof(Vector3Script, z)},
    VORLA_STATIC_FIELD(Vector3Statics, zeroVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, oneVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, upVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, downVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, leftVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, rightVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, forwardVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, backVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, positiveInfinityVector, "VorlaEngine.Vector3"),
    VORLA_STATIC_FIELD(Vector3Statics, negativeInfinityVector, "VorlaEngine.Vector3"),
};
// Overloads share a name and differ in the parameter text, as the two constructors and the two
// op_Multiply rows do.
const DravikMethodDefinition kVector3Methods[] = {
    {".ctor", "System.Void", "System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&Vector3Ctor>},
    {".ctor", "System.Void", "System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&Vector3Ctor2>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&Vector3ClassConstructor>},
    {"get_Item", "System.Single", "System.Int32", kSpecial, DravikInstanceThunkFor<&Vector3GetItem>},
    {"set_Item", "System.Void", "System.Int32,System.Single", kSpecial, DravikInstanceThunkFor<&Vector3SetItem>},
    {"op_Addition", "VorlaEngine.Vector3", "VorlaEngine.Vector3,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector3Add>},
    {"op_Subtraction", "VorlaEngine.Vector3", "VorlaEngine.Vector3,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector3Subtract>},
    {"op_Multiply", "VorlaEngine.Vector3", "VorlaEngine.Vector3,System.Single", kStaticSpecial, DravikThunkFor<&Vector3Multiply>},
    {"op_Multiply", "VorlaEngine.Vector3", "System.Single,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector3MultiplyLeft>},
    {"op_Division", "VorlaEngine.Vector3", "VorlaEngine.Vector3,System.Single", kStaticSpecial, DravikThunkFor<&Vector3Divide>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Vector3,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector3Equality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Vector3,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&Vector3Inequality>},
    {"Dot", "System.Single", "VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Dot>},
    {"Magnitude", "System.Single", "VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Magnitude>},
    {"SqrMagnitude", "System.Single", "VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3SqrMagnitude>},
    {"get_sqrMagnitude", "System.Single", "", kSpecial, DravikInstanceThunkFor<&Vector3SqrMagnitudeOf>},
    {"Distance", "System.Single", "VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Distance>},
    {"Min", "VorlaEngine.Vector3", "VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Min>},
    {"Max", "VorlaEngine.Vector3", "VorlaEngine.Vector3,VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Max>},
    {"Lerp", "VorlaEngine.Vector3", "VorlaEngine.Vector3,VorlaEngine.Vector3,System.Single", kPublicStatic, DravikThunkFor<&Vector3Lerp>},
    {"Normalize", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&Vector3Normalize>},
    {"get_normalized", "VorlaEngine.Vector3", "", kSpecial, DravikInstanceThunkFor<&Vector3Normalized>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&Vector3EqualsObject>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&Vector3GetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&Vector3ToString>},
    {"get_zero", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Zero>},
    {"get_one", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3One>},
    {"get_up", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Up>},
    {"get_down", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Down>},
    {"get_left", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Left>},
    {"get_right", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Right>},
    {"get_forward", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Forward>},
    {"get_back", "VorlaEngine.Vector3", "", kStaticSpecial, DravikThunkFor<&Vector3Back>},
};

const DravikFieldDefinition kVector4Fields[] = {
    {"x", "System.Single", offsetof(Vector4Script, x)},
    {"y", "System.Single", offsetof(Vector4Script, y)},
    {"z", "System.Single", offsetof(Vector4Script, z)},
    {"w", "System.Single", offsetof(Vector4Script, w)},
    VORLA_STATIC_FIELD(Vector4Statics, zeroVector, "VorlaEngine.Vector4"),
    VORLA_STATIC_FIELD(Vector4Statics, oneVector, "VorlaEngine.Vector4"),
    VORLA_STATIC_FIELD(Vector4Statics, positiveInfinityVector, "VorlaEngine.Vector4"),
    VORLA_STATIC_FIELD(Vector4Statics, negativeInfinityVector, "VorlaEngine.Vector4"),
};
const DravikMethodDefinition kVector4Methods[] = {
    {".ctor", "System.Void", "System.Single,System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&Vector4Ctor>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&Vector4ClassConstructor>},
    {"get_Item", "System.Single", "System.Int32", kSpecial, DravikInstanceThunkFor<&Vector4GetItem>},
    {"set_Item", "System.Void", "System.Int32,System.Single", kSpecial, DravikInstanceThunkFor<&Vector4SetItem>},
    {"Dot", "System.Single", "VorlaEngine.Vector4,VorlaEngine.Vector4", kPublicStatic, DravikThunkFor<&Vector4Dot>},
    {"SqrMagnitude", "System.Single", "VorlaEngine.Vector4", kPublicStatic, DravikThunkFor<&Vector4SqrMagnitude>},
    {"get_sqrMagnitude", "System.Single", "", kSpecial, DravikInstanceThunkFor<&Vector4SqrMagnitudeOf>},
    {"op_Subtraction", "VorlaEngine.Vector4", "VorlaEngine.Vector4,VorlaEngine.Vector4", kStaticSpecial, DravikThunkFor<&Vector4Subtract>},
    {"op_Multiply", "VorlaEngine.Vector4", "VorlaEngine.Vector4,System.Single", kStaticSpecial, DravikThunkFor<&Vector4Multiply>},
    {"op_Division", "VorlaEngine.Vector4", "VorlaEngine.Vector4,System.Single", kStaticSpecial, DravikThunkFor<&Vector4Divide>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Vector4,VorlaEngine.Vector4", kStaticSpecial, DravikThunkFor<&Vector4Equality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Vector4,VorlaEngine.Vector4", kStaticSpecial, DravikThunkFor<&Vector4Inequality>},
    {"op_Implicit", "VorlaEngine.Vector3", "VorlaEngine.Vector4", kStaticSpecial, DravikThunkFor<&Vector4ToVector3>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&Vector4EqualsObject>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&Vector4GetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&Vector4ToString>},
    {"get_zero", "VorlaEngine.Vector4", "", kStaticSpecial, DravikThunkFor<&Vector4Zero>},
};

const DravikFieldDefinition kQuaternionFields[] = {
    {"x", "System.Single", offsetof(QuaternionScript, x)},
    {"y", "System.Single", offsetof(QuaternionScript, y)},
    {"z", "System.Single", offsetof(QuaternionScript, z)},
    {"w", "System.Single", offsetof(QuaternionScript, w)},
    VORLA_STATIC_FIELD(QuaternionStatics, identityQuaternion, "VorlaEngine.Quaternion"),
};
// Internal_FromEulerRad is registered as private, while both Euler overloads that lead to it are
// public.
const DravikMethodDefinition kQuaternionMethods[] = {
    {".ctor", "System.Void", "System.Single,System.Single,System.Single,System.Single", kSpecial, DravikInstanceThunkFor<&QuaternionCtor>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&QuaternionClassConstructor>},
    {"Dot", "System.Single", "VorlaEngine.Quaternion,VorlaEngine.Quaternion", kPublicStatic, DravikThunkFor<&QuaternionDot>},
    {"op_Multiply", "VorlaEngine.Vector3", "VorlaEngine.Quaternion,VorlaEngine.Vector3", kStaticSpecial, DravikThunkFor<&QuaternionRotate>},
    {"op_Equality", "System.Boolean", "VorlaEngine.Quaternion,VorlaEngine.Quaternion", kStaticSpecial, DravikThunkFor<&QuaternionEquality>},
    {"op_Inequality", "System.Boolean", "VorlaEngine.Quaternion,VorlaEngine.Quaternion", kStaticSpecial,
     DravikThunkFor<&QuaternionInequality>},
    {"Inverse", "VorlaEngine.Quaternion", "VorlaEngine.Quaternion", kPublicStatic, DravikThunkFor<&QuaternionInverse>},
    {"Euler", "VorlaEngine.Quaternion", "System.Single,System.Single,System.Single", kPublicStatic, DravikThunkFor<&QuaternionEuler>},
    {"Euler", "VorlaEngine.Quaternion", "VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&QuaternionEulerVector>},
    {"Internal_FromEulerRad", "VorlaEngine.Quaternion", "VorlaEngine.Vector3", kPrivateStatic, DravikThunkFor<&QuaternionInternalFromEulerRad>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&QuaternionEqualsObject>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&QuaternionGetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&QuaternionToString>},
    {"get_identity", "VorlaEngine.Quaternion", "", kStaticSpecial, DravikThunkFor<&QuaternionIdentity>},
};

// Names read row then column, and the index is row + 4 * column: m21 is 2 + 4 * 1 = 6, at byte 24
// of the array.
#define VORLA_MATRIX_FIELD(name, index) {name, "System.Single", (uint32_t)(offsetof(Matrix4x4Script, m) + (index) * sizeof(float))}
const DravikFieldDefinition kMatrix4x4Fields[] = {
    VORLA_MATRIX_FIELD("m00", 0),  VORLA_MATRIX_FIELD("m10", 1),  VORLA_MATRIX_FIELD("m20", 2),  VORLA_MATRIX_FIELD("m30", 3),
    VORLA_MATRIX_FIELD("m01", 4),  VORLA_MATRIX_FIELD("m11", 5),  VORLA_MATRIX_FIELD("m21", 6),  VORLA_MATRIX_FIELD("m31", 7),
    VORLA_MATRIX_FIELD("m02", 8),  VORLA_MATRIX_FIELD("m12", 9),  VORLA_MATRIX_FIELD("m22", 10), VORLA_MATRIX_FIELD("m32", 11),
    VORLA_MATRIX_FIELD("m03", 12), VORLA_MATRIX_FIELD("m13", 13), VORLA_MATRIX_FIELD("m23", 14), VORLA_MATRIX_FIELD("m33", 15),
    VORLA_STATIC_FIELD(Matrix4x4Statics, zeroMatrix, "VorlaEngine.Matrix4x4"),
    VORLA_STATIC_FIELD(Matrix4x4Statics, identityMatrix, "VorlaEngine.Matrix4x4"),
};
#undef VORLA_MATRIX_FIELD
const DravikMethodDefinition kMatrix4x4Methods[] = {
    {".ctor", "System.Void", "VorlaEngine.Vector4,VorlaEngine.Vector4,VorlaEngine.Vector4,VorlaEngine.Vector4", kSpecial,
     DravikInstanceThunkFor<&Matrix4x4Ctor>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&Matrix4x4ClassConstructor>},
    {"GetColumn", "VorlaEngine.Vector4", "System.Int32", kPublic, DravikInstanceThunkFor<&Matrix4x4GetColumn>},
    {"MultiplyPoint", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&Matrix4x4MultiplyPoint>},
    {"MultiplyPoint3x4", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublic, DravikInstanceThunkFor<&Matrix4x4MultiplyPoint3x4>},
    {"TRS", "VorlaEngine.Matrix4x4", "VorlaEngine.Vector3,VorlaEngine.Quaternion,VorlaEngine.Vector3", kPublicStatic,
     DravikThunkFor<&Matrix4x4TRS>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&Matrix4x4EqualsObject>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&Matrix4x4GetHashCode>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&Matrix4x4ToString>},
};

// Public and init-only, unlike the private constants of the vector types: scripts read this field
// directly, without a getter.
const DravikFieldDefinition kMathfFields[] = {
    {"Epsilon", "System.Single", offsetof(MathfStatics, Epsilon), kDravikFieldPublic | kDravikFieldStatic | kDravikFieldInitOnly},
};
// Single and Int32 versions are separate rows under one name. The velocity of SmoothDamp is by
// reference, written System.Single& in the text and float& in the function.
const DravikMethodDefinition kMathfMethods[] = {
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&MathfClassConstructor>},
    {"Sin", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfSin>},
    {"Cos", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfCos>},
    {"Pow", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfPow>},
    {"Exp", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfExp>},
    {"Log", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfLog>},
    {"Log", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfLogBase>},
    {"Sqrt", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfSqrt>},
    {"Abs", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfAbs>},
    {"Abs", "System.Int32", "System.Int32", kPublicStatic, DravikThunkFor<&MathfAbsInt>},
    {"Min", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&Mathf::Min>},
    {"Min", "System.Int32", "System.Int32,System.Int32", kPublicStatic, DravikThunkFor<&MathfMinInt>},
    {"Max", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&Mathf::Max>},
    {"Max", "System.Int32", "System.Int32,System.Int32", kPublicStatic, DravikThunkFor<&MathfMaxInt>},
    {"Ceil", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfCeil>},
    {"Floor", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfFloor>},
    {"Round", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfRound>},
    {"CeilToInt", "System.Int32", "System.Single", kPublicStatic, DravikThunkFor<&MathfCeilToInt>},
    {"FloorToInt", "System.Int32", "System.Single", kPublicStatic, DravikThunkFor<&MathfFloorToInt>},
    {"RoundToInt", "System.Int32", "System.Single", kPublicStatic, DravikThunkFor<&MathfRoundToInt>},
    {"Sign", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&MathfSign>},
    {"Clamp", "System.Single", "System.Single,System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfClamp>},
    {"Clamp", "System.Int32", "System.Int32,System.Int32,System.Int32", kPublicStatic, DravikThunkFor<&MathfClampInt>},
    {"Clamp01", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&Mathf::Clamp01>},
    {"Lerp", "System.Single", "System.Single,System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfLerp>},
    {"InverseLerp", "System.Single", "System.Single,System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfInverseLerp>},
    {"Repeat", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&MathfRepeat>},
    {"Approximately", "System.Boolean", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&Mathf::Approximately>},
    {"SmoothDamp", "System.Single", "System.Single,System.Single,System.Single&,System.Single,System.Single,System.Single", kPublicStatic,
     DravikThunkFor<&MathfSmoothDamp>},
    {"NextPowerOfTwo", "System.Int32", "System.Int32", kPublicStatic, DravikThunkFor<&MathfNextPowerOfTwo>},
};

const DravikFieldDefinition kMathfInternalFields[] = {
    {"FloatMinNormal", "System.Single", offsetof(MathfInternalStatics, FloatMinNormal), kDravikFieldPublic | kDravikFieldStatic},
    {"FloatMinDenormal", "System.Single", offsetof(MathfInternalStatics, FloatMinDenormal), kDravikFieldPublic | kDravikFieldStatic},
    {"IsFlushToZeroEnabled", "System.Boolean", offsetof(MathfInternalStatics, IsFlushToZeroEnabled), kDravikFieldPublic | kDravikFieldStatic},
};
const DravikMethodDefinition kMathfInternalMethods[] = {
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&MathfInternalClassConstructor>},
};
#undef VORLA_STATIC_FIELD

constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract | kDravikClassBeforeFieldInit;

// The last column is the size of the static block and must come from the same struct that
// StaticsOf and the field table use for that class. Mathf and MathfInternal have no instance
// fields, so their instance size is just 1.
const DravikClassDefinition kMathScriptClasses[] = {
    {"VorlaEngine", "Vector2", "System.ValueType", kStruct, sizeof(Vector2Script), kVector2Fields, kVector2Methods, {}, {}, nullptr,
     sizeof(Vector2Statics)},
    {"VorlaEngine", "Vector3", "System.ValueType", kStruct, sizeof(Vector3Script), kVector3Fields, kVector3Methods, {}, {}, nullptr,
     sizeof(Vector3Statics)},
    {"VorlaEngine", "Vector4", "System.ValueType", kStruct, sizeof(Vector4Script), kVector4Fields, kVector4Methods, {}, {}, nullptr,
     sizeof(Vector4Statics)},
    {"VorlaEngine", "Quaternion", "System.ValueType", kStruct, sizeof(QuaternionScript), kQuaternionFields, kQuaternionMethods, {}, {},
     nullptr, sizeof(QuaternionStatics)},
    {"VorlaEngine", "Matrix4x4", "System.ValueType", kStruct, sizeof(Matrix4x4Script), kMatrix4x4Fields, kMatrix4x4Methods, {}, {},
     nullptr, sizeof(Matrix4x4Statics)},
    {"VorlaEngine", "MathfInternal", "System.ValueType", kStruct, 1, kMathfInternalFields, kMathfInternalMethods, {}, {}, nullptr,
     sizeof(MathfInternalStatics)},
    {"VorlaEngine", "Mathf", "System.ValueType", kStruct, 1, kMathfFields, kMathfMethods, {}, {}, nullptr, sizeof(MathfStatics)},
};
} // namespace

// A comparison with NaN is false, so b is returned whenever either operand is NaN: Min(NaN, 1) is
// 1, but Min(1, NaN) is NaN. Max behaves alike.
float Mathf::Min(float a, float b) { return a < b ? a : b; }
float Mathf::Max(float a, float b) { return a > b ? a : b; }

float Mathf::Clamp01(float value)
{
    // NaN fails both tests and passes through, so callers such as Lerp carry it into their
    // results.
    if (value < 0)
        return 0;
    return value > 1 ? 1 : value;
}

float Mathf::Epsilon()
{
    // Reads the static block each time; it holds the value only after Mathf's class constructor
    // has run.
    return StaticsOf<MathfStatics, MathfTag>().Epsilon;
}

bool Mathf::Approximately(float a, float b)
{
    // The tolerance grows with the operands: 1000000 and 1000000.5 differ by less than about 1 and
    // match. Near zero the relative part vanishes and the floor of 8 * Epsilon takes over; without
    // it, 0 and 0 would fail the strict comparison. NaN operands give false.
    return std::fabs(b - a) < Max(kApproximatelyScale * Max(std::fabs(a), std::fabs(b)), Epsilon() * 8);
}

float Vector3Magnitude(Vector3Script v) { return std::sqrt(Vector3SqrMagnitude(v)); }
float Vector3Dot(Vector3Script a, Vector3Script b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Works on each axis separately, so the result may be neither input: (1, 5, 0) and (2, 3, 0) give
// (1, 3, 0).
Vector3Script Vector3Min(Vector3Script a, Vector3Script b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)}; }
Vector3Script Vector3Max(Vector3Script a, Vector3Script b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)}; }

// Small or NaN magnitudes give zero.
Vector3Script Vector3Normalize(Vector3Script v)
{
    // For (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8). The test is written as
    // greater-than so that a NaN length falls through to the zero vector.
    const float m = Vector3Magnitude(v);
    if (m > kNormalizeBound)
        return Vector3Divide(v, m);
    return {0, 0, 0};
}

// Same bound as for Vector2: a distance below about 1e-5. Matching infinite components subtract to
// NaN and make the vectors unequal here, although Vector3Equals accepts them.
bool Vector3Equality(Vector3Script a, Vector3Script b) { return Vector3SqrMagnitude(Vector3Subtract(a, b)) < kVectorEpsilonSquared; }
bool Vector4Equality(Vector4Script a, Vector4Script b) { return Vector4SqrMagnitude(Vector4Subtract(a, b)) < kVectorEpsilonSquared; }

int32_t Vector3Hash(const Vector3Script& v)
{
    // Each component is shifted differently so that its position matters: (1, 1, 1) gives
    // 0x3F800000 ^ 0xFE000000 ^ 0x0FE00000 = 0xCE600000. The values are signed, so the right shift
    // copies the sign bit for negative components.
    return FloatHash(v.x) ^ (FloatHash(v.y) << 2) ^ (FloatHash(v.z) >> 2);
}

int32_t Vector4Hash(const Vector4Script& v)
{
    // Extends the three-component pattern with w shifted by 1; quaternions and matrix columns are
    // hashed through here too.
    return FloatHash(v.x) ^ (FloatHash(v.y) << 2) ^ (FloatHash(v.z) >> 2) ^ (FloatHash(v.w) >> 1);
}

bool Vector3Equals(const Vector3Script& a, const Vector3Script& b)
{
    return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z);
}

bool FloatEquals(float a, float b)
{
    // Plain == is false for two NaNs, which would make a value with a NaN component unequal to
    // itself under Equals; the second test prevents that.
    return a == b || (std::isnan(a) && std::isnan(b));
}

int32_t FloatHash(float f)
{
    // The raw bits of the float, not its numeric value: 1.0 gives 0x3F800000.
    return std::bit_cast<int32_t>(f);
}

DravikObject* BoxSingle(float f)
{
    // Looked up once, on the first call, and kept; C++ guards the initialization of a local static
    // against concurrent first calls. The core library must be available by then.
    static DravikClass* const single = dravik_class_from_name(dravik_get_corlib(), "System", "Single");
    return dravik_value_box(single, &f);
}

std::span<const DravikClassDefinition> GetMathScriptClasses()
{
    // The span refers to a constant table with static storage, so it stays valid for the whole run
    // and the caller has nothing to free.
    return kMathScriptClasses;
}
} // namespace VorlaEngineScripts
