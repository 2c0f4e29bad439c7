/*
 * Calls the script math classes by method name through the managed runtime and checks what comes
 * back against fixed values or values worked out in the test. Arguments and value-type instances
 * go in by address, and results come back in an Outcome that holds either a boxed value or an
 * exception. Rotations and matrices are compared with Eigen in double precision under a tolerance,
 * while rules such as tie rounding, range checks and exact equality are compared without one. The
 * tests share no mutable state and can run in any order.
 */
#include "Scripts/Engine/MathScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// Copies the boxed struct out of the result. The cast is unchecked, so T must have the layout of
// the class that the call returns. After an exception the expectation records the failure and a
// zeroed T comes back, which lets the test go on instead of reading through null.
template<class T>
T Unbox(const Outcome& outcome)
{
    EXPECT_EQ(outcome.exception, nullptr) << outcome.ExceptionMessage();
    return outcome.result != nullptr ? *static_cast<T*>(dravik_object_unbox(outcome.result)) : T{};
}

DravikClass* MathfClass() { return EngineClass("Mathf"); }

// The type name "System.Single" picks the float overload among methods of the same name. The
// parameters are local copies, so their addresses stay valid for the whole call.
float MathfCall(const char* name, float a)
{
    return CallOverload(MathfClass(), name, "System.Single", nullptr, {&a}).Float();
}

float MathfCall(const char* name, float a, float b)
{
    return CallOverload(MathfClass(), name, "System.Single", nullptr, {&a, &b}).Float();
}

bool Approximately(float a, float b)
{
    return Call(MathfClass(), "Approximately", nullptr, {&a, &b}).Bool();
}

template<class T>
bool Operator(const char* className, const char* op, T a, T b)
{
    return Call(EngineClass(className), op, nullptr, {&a, &b}).Bool();
}

// Equals takes an object, so b has to be boxed, while a is the instance and is passed as a plain
// address. Both must really be of the class named by className, since nothing here checks it.
template<class T>
bool EqualsBoxed(const char* className, T a, T b)
{
    return Call(EngineClass(className), "Equals", &a, {dravik_value_box(EngineClass(className), &b)}).Bool();
}

struct SmoothDampResult
{
    float output;
    float velocity;
};

// Velocity is an in-out argument: the call gets the address of the local copy and writes the new
// velocity there. The result is built only after the call has returned, so it pairs the output
// with the updated velocity, and the caller's own variable is untouched.
SmoothDampResult SmoothDamp(float current, float target, float velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    const Outcome o = Call(MathfClass(), "SmoothDamp", nullptr, {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime});
    return {o.Float(), velocity};
}
} // namespace

TEST(ScriptVectors, EqualityUsesTheSquaredDistanceBoundWhileEqualsIsExact)
{
    struct Case
    {
        Vector2Script a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {9e-6f, 0}, true},   // squared distance 8.1e-11
        {{0, 0}, {1e-5f, 0}, false},  // squared distance equals the bound
        {{1, 2}, {1, 2}, true},
    };
    for (const Case& c : cases)
    {
        // The first case separates the two notions of equality: 0 and 9e-6 are equal to the
        // operator, yet Equals must say false, because its expected value is computed from the
        // exact components.
        EXPECT_EQ(Operator("Vector2", "op_Equality", c.a, c.b), c.equal) << c.b.x;
        EXPECT_EQ(Operator("Vector2", "op_Inequality", c.a, c.b), !c.equal) << c.b.x;
        EXPECT_EQ(EqualsBoxed("Vector2", c.a, c.b), c.a.x == c.b.x && c.a.y == c.b.y) << c.b.x;
    }
    // NaN turns the results round. Equals accepts a NaN component as equal to another NaN, but the
    // operator compares a squared distance, which is NaN here, and a comparison with NaN is false.
    const float nan = NAN;
    EXPECT_TRUE(EqualsBoxed("Vector3", Vector3Script{nan, 0, 0}, Vector3Script{nan, 0, 0}));
    EXPECT_FALSE(Operator("Vector3", "op_Equality", Vector3Script{nan, 0, 0}, Vector3Script{nan, 0, 0}));
    EXPECT_TRUE(Operator("Vector4", "op_Equality", Vector4Script{0, 0, 0, 0}, Vector4Script{0, 0, 0, 9e-6f}));
    EXPECT_FALSE(EqualsBoxed("Vector4", Vector4Script{0, 0, 0, 0}, Vector4Script{0, 0, 0, 9e-6f}));
    // Another boxed type is never equal.
    Vector2Script v{1, 2};
    // The first two components match those of v, so only the type of the box can make the result
    // false.
    Vector3Script w{1, 2, 0};
    EXPECT_FALSE(Call(EngineClass("Vector2"), "Equals", &v, {dravik_value_box(EngineClass("Vector3"), &w)}).Bool());
}

TEST(ScriptVectors, QuaternionEqualityIsTheDotProductBound)
{
    // The operator looks at the plain dot product, without normalizing and without taking its
    // absolute value. Equality therefore depends on length as well as direction: short quaternions
    // can differ from themselves and long ones can equal others.
    struct Case
    {
        QuaternionScript a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0, -1}, false},    // the same rotation, dot -1
        {{0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}, false},  // not equal to itself: dot 0.25
        {{0, 0, 0, 2}, {0, 0, 0, 3}, true},       // dot 6
        {{0, 0, 0, 1}, {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Operator("Quaternion", "op_Equality", c.a, c.b), c.equal) << c.a.w << " " << c.b.w;
}

TEST(ScriptVectors, NormalizeGuardsSmallMagnitudesAndIndexersCheckTheirRange)
{
    // The three inputs surround the guard: a length of 1e-6 gives the zero vector, 2e-5 is still
    // scaled to length 1, and NaN must end on the zero side. The guard has to be a test that NaN
    // fails, such as length greater than a limit, or NaN would spread to the result.
    Vector3Script tiny{1e-6f, 0, 0}, small{2e-5f, 0, 0}, nan{NAN, 0, 0};
    const Vector3Script a = Unbox<Vector3Script>(Call(EngineClass("Vector3"), "get_normalized", &tiny));
    const Vector3Script b = Unbox<Vector3Script>(Call(EngineClass("Vector3"), "get_normalized", &small));
    const Vector3Script c = Unbox<Vector3Script>(Call(EngineClass("Vector3"), "Normalize", nullptr, {&nan}));
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(b.x, 1.0f);
    EXPECT_EQ(c.x, 0.0f);

    // The indices sit just outside the valid ranges: 3 for three components, -1 below the first,
    // and 4 for four columns.
    int32_t three = 3, minusOne = -1, one = 1;
    float five = 5;
    Vector3Script v3{1, 2, 3};
    Vector4Script v4{1, 2, 3, 4};
    Vector2Script v2{1, 2};
    EXPECT_EQ(Call(EngineClass("Vector3"), "get_Item", &v3, {&three}).ExceptionClass(), "System.IndexOutOfRangeException");
    EXPECT_EQ(Call(EngineClass("Vector4"), "get_Item", &v4, {&minusOne}).ExceptionClass(), "System.IndexOutOfRangeException");
    Matrix4x4Script m{};
    int32_t four = 4;
    EXPECT_EQ(Call(EngineClass("Matrix4x4"), "GetColumn", &m, {&four}).ExceptionClass(), "System.IndexOutOfRangeException");
    // The setter works on v2 itself through the instance address, so the write shows up in the
    // local variable. Index 1 is y, and x must keep its 1.
    EXPECT_EQ(Call(EngineClass("Vector2"), "set_Item", &v2, {&one, &five}).exception, nullptr);
    EXPECT_EQ(v2.x, 1.0f);
    EXPECT_EQ(v2.y, 5.0f);
}

TEST(ScriptVectors, HashesMixTheRawBitsWithArithmeticShifts)
{
    // The negative components make the kind of shift visible. The bits of -3 are 0xC0400000, and
    // shifting them right by 2 with the sign gives 0xF0100000, where a logical shift would give
    // 0x30100000. The bits of -2 shifted left by 2 leave 32 bits of zero, so the whole hash is
    // 0xEFD00000.
    Vector4Script v{1.0f, -2.0f, -3.0f, 4.0f};
    auto h = [](float f) { return std::bit_cast<int32_t>(f); };
    const int32_t expected = h(1.0f) ^ (h(-2.0f) << 2) ^ (h(-3.0f) >> 2) ^ (h(4.0f) >> 1);
    EXPECT_EQ(Call(EngineClass("Vector4"), "GetHashCode", &v).Int(), expected);
    EXPECT_LT(h(-3.0f) >> 2, 0);   // the sign is kept
}

TEST(ScriptVectors, StaticConstantsComeFromTheTypeInitializers)
{
    // The getters are static, hence the null instance. A constant that no initializer had filled
    // would read as zero, which is why the components that are 1 or -1 matter most here.
    const Vector3Script forward = Unbox<Vector3Script>(Call(EngineClass("Vector3"), "get_forward", nullptr));
    const Vector3Script back = Unbox<Vector3Script>(Call(EngineClass("Vector3"), "get_back", nullptr));
    const QuaternionScript identity = Unbox<QuaternionScript>(Call(EngineClass("Quaternion"), "get_identity", nullptr));
    const Vector2Script up = Unbox<Vector2Script>(Call(EngineClass("Vector2"), "get_up", nullptr));
    EXPECT_EQ(forward.z, 1.0f);
    EXPECT_EQ(back.z, -1.0f);
    EXPECT_EQ(identity.w, 1.0f);
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_EQ(up.y, 1.0f);
}

TEST(ScriptMathf, EpsilonIsTheSmallestNormalFloat)
{
    // The constant is read as a static field, not through a method. Its bits are an exponent field
    // of 1 and an empty mantissa, which is 2 to the power -126; the smallest denormal would be
    // 0x00000001 instead. The native Epsilon has to agree with the managed field.
    DravikClass* mathf = MathfClass();
    DravikField* epsilon = dravik_class_get_field_from_name(mathf, "Epsilon");
    ASSERT_NE(epsilon, nullptr);
    float value = 0;
    dravik_field_static_get_value(epsilon, &value);
    EXPECT_EQ(std::bit_cast<uint32_t>(value), 0x00800000u);
    EXPECT_EQ(value, 1.17549435e-38f);
    EXPECT_EQ(VorlaEngineScripts::Mathf::Epsilon(), value);
}

TEST(ScriptMathf, RoundGoesToTheEvenNeighbourOnTies)
{
    struct Case
    {
        float value;
        float rounded;
    };
    // The ties show the rule: 2.5 goes down to 2 and 3.5 up to 4, since both results are even, and
    // the negative values mirror them. Rounding half away from zero would fail on 2.5, -2.5 and
    // 0.5.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2}, {2.4f, 2}, {2.6f, 3}, {-0.4f, -0.0f}};
    for (const Case& c : cases)
    {
        // The argument list holds non-const pointers, so the value is copied out of the const case
        // first.
        float v = c.value;
        EXPECT_EQ(MathfCall("Round", c.value), c.rounded) << c.value;
        EXPECT_EQ(Call(MathfClass(), "RoundToInt", nullptr, {&v}).Int(), (int32_t)c.rounded) << c.value;
    }
}

TEST(ScriptMathf, SignClampInverseLerpAndRepeat)
{
    // Sign never gives 0. Both zeros count as positive, and NaN gives -1, as follows from a test
    // for greater than or equal to 0 that NaN fails.
    EXPECT_EQ(MathfCall("Sign", 0.0f), 1.0f);
    EXPECT_EQ(MathfCall("Sign", -0.0f), 1.0f);
    EXPECT_EQ(MathfCall("Sign", NAN), -1.0f);
    EXPECT_EQ(MathfCall("Sign", -3.0f), -1.0f);
    // With both ends at 3 the range is empty. The result must be 0 for a value below, on or above
    // it, not a division by zero.
    for (float value : {-10.0f, 3.0f, 7.0f})
    {
        float a = 3, b = 3, v = value;
        EXPECT_EQ(Call(MathfClass(), "InverseLerp", nullptr, {&a, &b, &v}).Float(), 0.0f);
    }
    // Repeat wraps downwards for negative values: -1 / 3 has the floor -1, and -1 - (-1 x 3) is 2.
    // With a length of 0 the same steps multiply infinity by 0, which is NaN.
    EXPECT_EQ(MathfCall("Repeat", -1.0f, 3.0f), 2.0f);
    EXPECT_TRUE(std::isnan(MathfCall("Repeat", 1.0f, 0.0f)));   // no guard: the IEEE result
    // A t of 2 is clamped to 1, so the result is the end value 10 and not 20.
    float lerpA = 0, lerpB = 10, t = 2;
    EXPECT_EQ(Call(MathfClass(), "Lerp", nullptr, {&lerpA, &lerpB, &t}).Float(), 10.0f);
    EXPECT_FLOAT_EQ(MathfCall("Log", 8.0f, 2.0f), 3.0f);
}

TEST(ScriptMathf, ApproximatelyScalesWithTheLargerValueAboveAnAbsoluteFloor)
{
    struct Case
    {
        float a, b;
        bool close;
    };
    // The pairs close in on the tolerance from both sides. Near 0 the absolute floor, about
    // 9.4e-38, decides. At 1 a gap of about 1e-6 passes and one of 2e-6 fails, while at 1000000 a
    // gap of 0.5 passes because the tolerance grows with the values.
    const Case cases[] = {
        {0, 1e-39f, true},            // under the floor of 8 x 1.17549435e-38
        {0, 1e-37f, false},
        {1, 1.000001f, true},
        {1, 1.000002f, false},
        {1000000, 1000000.5f, true},
        {-1, 1, false},
    };
    // Each pair is tried in both orders, as the result must not depend on which argument is the
    // larger.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Approximately(c.a, c.b), c.close) << c.a << " " << c.b;
        EXPECT_EQ(Approximately(c.b, c.a), c.close) << c.b << " " << c.a;
    }
}

TEST(ScriptMathf, SmoothDampStepsClampsAndStopsAtTheTarget)
{
    // A plain step, against the formula in double precision.
    {
        const SmoothDampResult r = SmoothDamp(0, 10, 0, 0.3f, INFINITY, 1.0f / 60.0f);
        // Omega is 6.67, x is 0.111 and k about 0.895. The polynomial in x stands in for the
        // exponential of the decay, so the expected value has to use the same coefficients and not
        // std::exp.
        const double omega = 2.0 / 0.3, x = omega / 60.0, k = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
        // Change is current minus target, and the starting velocity of 0 drops out of temp, which
        // is about -1.11. The output is then about 0.056 and the new velocity about 6.63.
        const double change = -10.0, temp = omega * change / 60.0;
        EXPECT_NEAR(r.output, 10.0 + (change + temp) * k, 1e-5);
        EXPECT_NEAR(r.velocity, (0.0 - omega * temp) * k, 1e-3);
        EXPECT_GT(r.output, 0.0f);
        EXPECT_LT(r.output, 10.0f);
    }
    // smoothTime 0 behaves as 0.0001.
    {
        // The time step is a tenth of the smallest smoothTime, so by the formula above the output
        // is only about 0.017. Equal results therefore show the same smoothing and not two steps
        // that both stopped on the target.
        const SmoothDampResult zero = SmoothDamp(0, 1, 0.5f, 0, INFINITY, 0.00001f);
        const SmoothDampResult floor = SmoothDamp(0, 1, 0.5f, 0.0001f, INFINITY, 0.00001f);
        EXPECT_EQ(zero.output, floor.output);
        EXPECT_EQ(zero.velocity, floor.velocity);
    }
    // A step that would pass the target stops on it with velocity 0.
    {
        // Without the stop the formula would give 1 + 979 / 2093, about 1.47, which is past the
        // target.
        const SmoothDampResult r = SmoothDamp(0, 1, 1000, 0.1f, INFINITY, 1.0f);
        EXPECT_EQ(r.output, 1.0f);
        EXPECT_EQ(r.velocity, 0.0f);
    }
    // The maximum speed bounds the change.
    {
        const SmoothDampResult r = SmoothDamp(0, 100, 0, 1.0f, 1.0f, 1.0f / 60.0f);
        EXPECT_LT(r.output, 0.1f);
    }
    // The overshoot branch divides by deltaTime: with current on the target and
    // no time passing, velocity becomes 0 / 0.
    {
        // The branch is taken when (target > current) equals (output > target). Here both are
        // false, so they match although nothing moved.
        const SmoothDampResult r = SmoothDamp(1, 1, 0, 0.3f, INFINITY, 0);
        EXPECT_EQ(r.output, 1.0f);
        EXPECT_TRUE(std::isnan(r.velocity));
    }
    // Not so from 0 towards 1: without time the step stays at 0 and keeps the velocity.
    {
        // Here target > current is true and output > target is false, so the branch and its
        // division are skipped. With deltaTime 0, x is 0 and k is 1, which returns both inputs
        // unchanged.
        const SmoothDampResult r = SmoothDamp(0, 1, 2, 0.3f, INFINITY, 0);
        EXPECT_EQ(r.output, 0.0f);
        EXPECT_EQ(r.velocity, 2.0f);
    }
}

TEST(ScriptMathf, NextPowerOfTwoIsTheNativeBitSpread)
{
    struct Case
    {
        int32_t value, expected;
    };
    // The values follow from subtracting 1, copying the top bit into all lower bits and adding 1.
    // So 1025 becomes 1024, then 2047, then 2048, and the subtraction keeps 8 at 8. For 0 and
    // below, all bits are set and the addition wraps to 0. Just above 1 << 30 the sum passes the
    // largest int32 and becomes INT32_MIN.
    const Case cases[] = {{1, 1}, {5, 8}, {8, 8}, {0, 0}, {-1, 0}, {-100, 0}, {1025, 2048}, {1 << 30, 1 << 30}, {(1 << 30) + 1, INT32_MIN}};
    for (const Case& c : cases)
    {
        int32_t v = c.value;
        EXPECT_EQ(Call(MathfClass(), "NextPowerOfTwo", nullptr, {&v}).Int(), c.expected) << c.value;
    }
}

TEST(ScriptQuaternion, InverseIsTheConjugateAndEulerMatchesAnIndependentComposition)
{
    QuaternionScript q{0.1f, -0.2f, 0.3f, 0.9f};
    const QuaternionScript inverse = Unbox<QuaternionScript>(Call(EngineClass("Quaternion"), "Inverse", nullptr, {&q}));
    EXPECT_EQ(inverse.x, -0.1f);
    EXPECT_EQ(inverse.y, 0.2f);
    EXPECT_EQ(inverse.z, -0.3f);
    EXPECT_EQ(inverse.w, 0.9f);
    // Inverse must negate x, y and z by flipping their signs: 0 becomes -0 and -0 becomes 0.
    // Subtracting from 0 would give +0 for x, and only signbit can tell the two zeros apart.
    QuaternionScript zero{0.0f, -0.0f, 0, 1};
    const QuaternionScript flipped = Unbox<QuaternionScript>(Call(EngineClass("Quaternion"), "Inverse", nullptr, {&zero}));
    EXPECT_TRUE(std::signbit(flipped.x));
    EXPECT_FALSE(std::signbit(flipped.y));

    // Z first, then X, then Y (the engine's default order), in degrees.
    const float x = 30, y = 45, z = 60;
    const QuaternionScript euler =
        Unbox<QuaternionScript>(CallOverload(EngineClass("Quaternion"), "Euler", "System.Single", nullptr, {(void*)&x, (void*)&y, (void*)&z}));
    const double r = M_PI / 180.0;
    // In an Eigen product the rightmost rotation acts first, so Y * X * Z turns about Z, then X,
    // then Y.
    const Eigen::Quaterniond expected = Eigen::AngleAxisd(y * r, Eigen::Vector3d(0.0, 1.0, 0.0)) * Eigen::AngleAxisd(x * r, Eigen::Vector3d::UnitX()) *
                                        Eigen::AngleAxisd(z * r, Eigen::Vector3d::UnitZ());
    // A quaternion and its negative are the same rotation. The expected one is brought to the sign
    // of the result before the components are compared.
    const double sign = (expected.w() * euler.w < 0) ? -1.0 : 1.0;
    EXPECT_NEAR(euler.x, sign * expected.x(), 1e-5);
    EXPECT_NEAR(euler.y, sign * expected.y(), 1e-5);
    EXPECT_NEAR(euler.z, sign * expected.z(), 1e-5);
    EXPECT_NEAR(euler.w, sign * expected.w(), 1e-5);

    // The overload that takes one vector must give exactly the same floats as the three separate
    // angles, so no tolerance is used.
    Vector3Script angles{x, y, z};
    const QuaternionScript fromVector = Unbox<QuaternionScript>(CallOverload(EngineClass("Quaternion"), "Euler", "VorlaEngine.Vector3", nullptr, {&angles}));
    EXPECT_EQ(fromVector.x, euler.x);
    EXPECT_EQ(fromVector.w, euler.w);

    // The rotation of a vector against the rotation matrix.
    Vector3Script v{1, 2, 3};
    const Vector3Script rotated = Unbox<Vector3Script>(Call(EngineClass("Quaternion"), "op_Multiply", nullptr, {(void*)&euler, &v}));
    const Eigen::Vector3d reference = expected.toRotationMatrix() * Eigen::Vector3d(1, 2, 3);
    EXPECT_NEAR(rotated.x, reference.x(), 1e-4);
    EXPECT_NEAR(rotated.y, reference.y(), 1e-4);
    EXPECT_NEAR(rotated.z, reference.z(), 1e-4);
}

TEST(ScriptMatrix, TRSIsColumnMajorAndPointsTransformThroughIt)
{
    Vector3Script position{1, 2, 3}, scale{2, 3, 4};
    const float x = 10, y = 20, z = 30;
    QuaternionScript rotation =
        Unbox<QuaternionScript>(CallOverload(EngineClass("Quaternion"), "Euler", "System.Single", nullptr, {(void*)&x, (void*)&y, (void*)&z}));
    Matrix4x4Script trs = Unbox<Matrix4x4Script>(Call(EngineClass("Matrix4x4"), "TRS", nullptr, {&position, &rotation, &scale}));

    // The reference is built from the rotation that the script returned, so an error in Euler
    // cannot show up here as an error in TRS. The rightmost factor acts first: scale, then rotate,
    // then translate.
    Eigen::Affine3d reference = Eigen::Translation3d(1, 2, 3) *
                                Eigen::Quaterniond(rotation.w, rotation.x, rotation.y, rotation.z) * Eigen::Scaling(2.0, 3.0, 4.0);
    const Eigen::Matrix4d m = reference.matrix();
    // The index r + 4 * c puts a whole column in sequence; the x of the translation, at row 0 and
    // column 3, is element 12.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(trs.m[r + 4 * c], m(r, c), 1e-5) << r << "," << c;

    // The last column is the translation with a 1 below it. It takes part in no rounding, so it is
    // compared exactly.
    int32_t three = 3;
    const Vector4Script column = Unbox<Vector4Script>(Call(EngineClass("Matrix4x4"), "GetColumn", &trs, {&three}));
    EXPECT_EQ(column.x, 1.0f);
    EXPECT_EQ(column.y, 2.0f);
    EXPECT_EQ(column.z, 3.0f);
    EXPECT_EQ(column.w, 1.0f);

    Vector3Script p{0.5f, -1, 2};
    const Vector3Script moved = Unbox<Vector3Script>(Call(EngineClass("Matrix4x4"), "MultiplyPoint3x4", &trs, {&p}));
    const Eigen::Vector3d expected = reference * Eigen::Vector3d(0.5, -1, 2);
    EXPECT_NEAR(moved.x, expected.x(), 1e-5);
    EXPECT_NEAR(moved.y, expected.y(), 1e-5);
    EXPECT_NEAR(moved.z, expected.z(), 1e-5);

    // MultiplyPoint divides by w; with a zero w the IEEE result comes back.
    Matrix4x4Script projective{};
    projective.m[0] = projective.m[5] = projective.m[10] = 1;
    projective.m[15] = 2;
    const Vector3Script halved = Unbox<Vector3Script>(Call(EngineClass("Matrix4x4"), "MultiplyPoint", &projective, {&p}));
    EXPECT_EQ(halved.x, 0.25f);
    projective.m[15] = 0;
    const Vector3Script infinite = Unbox<Vector3Script>(Call(EngineClass("Matrix4x4"), "MultiplyPoint", &projective, {&p}));
    EXPECT_TRUE(std::isinf(infinite.x));
}

TEST(ScriptMatrix, EqualsComparesColumnsExactlyAndTheTextIsRowByRow)
{
    Vector4Script c0{1, 2, 3, 4}, c1{5, 6, 7, 8}, c2{9, 10, 11, 12}, c3{13, 14, 15, 16};
    Matrix4x4Script a{};
    ASSERT_EQ(Call(EngineClass("Matrix4x4"), ".ctor", &a, {&c0, &c1, &c2, &c3}).exception, nullptr);
    EXPECT_EQ(a.m[1], 2.0f);   // m10: column 0, row 1
    EXPECT_EQ(a.m[4], 5.0f);   // m01
    Matrix4x4Script b = a;
    EXPECT_TRUE(EqualsBoxed("Matrix4x4", a, b));
    // The next float above 16 is the smallest possible change, and it sits in the last element, so
    // Equals must use no tolerance and must reach the end of the last column.
    b.m[15] = std::nextafter(16.0f, 17.0f);
    EXPECT_FALSE(EqualsBoxed("Matrix4x4", a, b));
    const std::string text = Call(EngineClass("Matrix4x4"), "ToString", &a).String();
    // Position 0 means that the text starts with this row. It takes the first component of each
    // column, 1, 5, 9 and 13, with tabs between them and a line break after the row.
    EXPECT_EQ(text.find("1.00000\t5.00000\t9.00000\t13.00000\n2.00000"), 0u) << text;
}

TEST(ScriptVectors, TextFormsListTheComponents)
{
    Vector3Script v{1, 2.5f, -3};
    EXPECT_EQ(Call(EngineClass("Vector3"), "ToString", &v).String(), "(1.0, 2.5, -3.0)");
    // The quaternion's text is checked against a Vector4 with the same components, so the two
    // formats have to change together.
    QuaternionScript q{0, 0, 0, 1};
    Vector4Script w{0, 0, 0, 1};
    EXPECT_EQ(Call(EngineClass("Quaternion"), "ToString", &q).String(), Call(EngineClass("Vector4"), "ToString", &w).String());
}
