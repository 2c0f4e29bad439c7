/*
 * Checks how a billboard's tangent, normal and angle follow from a camera matrix, and how they
 * reach the shader values together with the face-camera keyword. The first two tests call the
 * calculation directly with hand-made matrices. The later ones go through SetBillboardShaderProps
 * and read the results back from a local keyword set and value block, so no device state is
 * involved. The last test covers the scope object, which puts earlier values back only if Apply
 * was called on it.
 */
#include "Runtime/Graphics/BillboardBatchManager.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
    EXPECT_NEAR(v.w, w, 1e-6f);
}
} // namespace

TEST(BillboardShaderProps, TheIdentityMatrixGivesATangentAlongMinusXAndAQuarterTurn)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f tangent, normal;
    // Starts outside the expected range of 0 to one turn, so an angle that was not written would
    // show.
    float angle = -1.0f;
    const float returned = CalculateBillboardProperties(identity, tangent, normal, angle);
    // The third row is (0, 0, 1); crossed with up (0, 1, 0) it gives (-1, 0, 0). Up crossed with
    // that tangent gives the normal (0, 0, 1), and atan2(1, 0) is the quarter turn.
    EXPECT_NEAR(tangent.x, -1.0f, 1e-6f);
    EXPECT_NEAR(tangent.y, 0.0f, 1e-6f);
    EXPECT_NEAR(tangent.z, 0.0f, 1e-6f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(angle, 1.5707964f, 1e-6f);
    // Compared exactly, because the return value and the output parameter must be the same number.
    EXPECT_EQ(returned, angle);
}

TEST(BillboardShaderProps, LookingAlongUpTakesTheFirstRowAsTangentAndTheAngleStaysInOneTurn)
{
    // Third row along +y: no cross product with up, the first row serves.
    Matrix4x4f down;
    down.SetIdentity();
    down.Get(0, 0) = 0.0f;
    down.Get(0, 2) = 1.0f; // first row (0, 0, 1)
    down.Get(1, 1) = 0.0f;
    down.Get(1, 0) = 1.0f; // second row (1, 0, 0)
    down.Get(2, 2) = 0.0f;
    down.Get(2, 1) = 1.0f; // third row (0, 1, 0)
    Vector3f tangent, normal;
    float angle = 0.0f;
    CalculateBillboardProperties(down, tangent, normal, angle);
    EXPECT_NEAR(tangent.x, 0.0f, 1e-6f);
    EXPECT_NEAR(tangent.y, 0.0f, 1e-6f);
    EXPECT_NEAR(tangent.z, 1.0f, 1e-6f);
    // up x (0, 0, 1) = (1, 0, 0)
    EXPECT_NEAR(normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-6f);
    // atan2(-0, 1) = 0
    EXPECT_NEAR(angle, 0.0f, 1e-6f);

    // A tangent with positive x has a negative atan2: one turn is added.
    Matrix4x4f back;
    back.SetIdentity();
    // Negating the first and third rows together is a half turn about y, so the matrix remains a
    // rotation.
    back.Get(0, 0) = -1.0f;
    back.Get(2, 2) = -1.0f; // third row (0, 0, -1): tangent (1, 0, 0)
    CalculateBillboardProperties(back, tangent, normal, angle);
    EXPECT_NEAR(tangent.x, 1.0f, 1e-6f);
    // atan2(-1, 0) is -1.570796, and adding 6.283185 gives 4.712389. The tolerance is wider
    // because floats of this size lie further apart.
    EXPECT_NEAR(angle, 4.712389f, 1e-5f);
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 6.2831855f);
}

TEST(BillboardShaderProps, TheValuesAndTheKeywordFollowTheSetting)
{
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    Matrix4x4f identity;
    identity.SetIdentity();
    const int keyword = BillboardBatchManager::GetFaceCameraPositionKeyword();
    EXPECT_EQ(keyword, keywords::Create("BILLBOARD_FACE_CAMERA_POS"));

    BillboardBatchManager::SetBillboardShaderProps(keywords, values, true, identity, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    ExpectVector(values.GetVectorParam(kShaderVecBillboardTangent), -1, 0, 0, 0);
    ExpectVector(values.GetVectorParam(kShaderVecBillboardNormal), 0, 0, 1, 0);
    // The position fills x, y and z, and the angle travels in w.
    ExpectVector(values.GetVectorParam(kShaderVecBillboardCameraParams), 1, 2, 3, 1.5707964f);

    BillboardBatchManager::SetBillboardShaderProps(keywords, values, false, identity, Vector3f(1, 2, 3));
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}

TEST(BillboardShaderProps, AnotherViewpointsValuesGoWhenTheScopeEndsAndAnUnusedScopeTouchesNothing)
{
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    Matrix4x4f identity;
    identity.SetIdentity();
    const int keyword = BillboardBatchManager::GetFaceCameraPositionKeyword();
    // The outer state has the keyword on and Apply below passes false, so the restore has to
    // switch the keyword as well as the vectors.
    BillboardBatchManager::SetBillboardShaderProps(keywords, values, true, identity, Vector3f(1, 2, 3));
    {
        // The inner block matters: the values come back when scope is destroyed at its closing
        // brace.
        AutoBillboardShaderProps scope(keywords, values);
        Matrix4x4f back;
        back.SetIdentity();
        back.Get(0, 0) = -1.0f;
        back.Get(2, 2) = -1.0f;
        scope.Apply(false, back, Vector3f(7, 8, 9));
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        ExpectVector(values.GetVectorParam(kShaderVecBillboardTangent), 1, 0, 0, 0);
        ExpectVector(values.GetVectorParam(kShaderVecBillboardCameraParams), 7, 8, 9, 4.712389f);
    }
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    ExpectVector(values.GetVectorParam(kShaderVecBillboardTangent), -1, 0, 0, 0);
    ExpectVector(values.GetVectorParam(kShaderVecBillboardNormal), 0, 0, 1, 0);
    ExpectVector(values.GetVectorParam(kShaderVecBillboardCameraParams), 1, 2, 3, 1.5707964f);

    // Without Apply nothing is written back, even values changed meanwhile.
    {
        AutoBillboardShaderProps scope(keywords, values);
        // Written past the scope object, so a restore made without Apply would overwrite the
        // fives.
        values.GetWritableVectorParam(kShaderVecBillboardCameraParams) = Vector4f(5, 5, 5, 5);
        keywords.Disable(keyword);
    }
    ExpectVector(values.GetVectorParam(kShaderVecBillboardCameraParams), 5, 5, 5, 5);
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}
