/*
 * Derives an upright billboard's tangent, normal and angle from a camera matrix and writes them,
 * with the camera position and a keyword, into the shader state of the current render.
 * AutoBillboardShaderProps wraps this for a temporary viewpoint: it saves the state when
 * constructed, overwrites it in Apply and restores it when destroyed.
 */
#include "Runtime/Graphics/BillboardBatchManager.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cmath>

int BillboardBatchManager::GetFaceCameraPositionKeyword()
{
    static const int s_Keyword = keywords::Create("BILLBOARD_FACE_CAMERA_POS");
    return s_Keyword;
}

// Everything follows from the forward axis and world up, so the tangent normally lies in the
// ground plane and pitch does not change the angle. Forward (0, 0, 1) gives tangent (-1, 0, 0),
// normal (0, 0, 1) and angle pi/2.
float CalculateBillboardProperties(const Matrix4x4f& matrix, Vector3f& tangent, Vector3f& normal, float& angle)
{
    const Vector3f up(0, 1, 0);
    const Vector3f forward(matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2));
    tangent = Cross(forward, up);
    // Forward nearly parallel to up makes the cross product almost zero, and normalising it would
    // give a meaningless direction; the matrix's first axis stands in, used at its own length.
    if (SqrMagnitude(tangent) <= 1e-6f)
        tangent = Vector3f(matrix.Get(0, 0), matrix.Get(0, 1), matrix.Get(0, 2)); // looking along up
    else
        tangent = Normalize(tangent);
    normal = Normalize(Cross(up, tangent));
    angle = std::atan2(-tangent.x, tangent.z);
    // atan2 returns values from -pi to pi; a negative one moves up a full turn, so -pi/2 becomes 3
    // pi/2.
    if (angle < 0.0f)
        angle += 6.2831855f;
    return angle;
}

void BillboardBatchManager::SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values,
                                                    bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                                                    const Vector3f& cameraPosition)
{
    if (faceCameraPosition)
        keywords.Enable(GetFaceCameraPositionKeyword());
    else
        keywords.Disable(GetFaceCameraPositionKeyword());
    Vector3f tangent, normal;
    float angle;
    CalculateBillboardProperties(cameraMatrix, tangent, normal, angle);
    values.GetWritableVectorParam(kShaderVecBillboardNormal) = Vector4f(normal.x, normal.y, normal.z, 0.0f);
    values.GetWritableVectorParam(kShaderVecBillboardTangent) = Vector4f(tangent.x, tangent.y, tangent.z, 0.0f);
    // The angle travels in w, beside the position.
    values.GetWritableVectorParam(kShaderVecBillboardCameraParams) =
        Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle);
}

AutoBillboardShaderProps::AutoBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
    : m_Keywords(keywords), m_Values(values), m_Tangent(values.GetVectorParam(kShaderVecBillboardTangent)),
      m_Normal(values.GetVectorParam(kShaderVecBillboardNormal)),
      m_CameraParams(values.GetVectorParam(kShaderVecBillboardCameraParams)),
      m_KeywordOn(keywords.IsEnabled(BillboardBatchManager::GetFaceCameraPositionKeyword()))
{
}

void AutoBillboardShaderProps::Apply(bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                                     const Vector3f& cameraPosition)
{
    BillboardBatchManager::SetBillboardShaderProps(m_Keywords, m_Values, faceCameraPosition, cameraMatrix,
                                                   cameraPosition);
    // The saved values date from construction, so Apply may run several times and the destructor
    // still brings back the first state.
    m_Changed = true;
}

AutoBillboardShaderProps::~AutoBillboardShaderProps()
{
    if (!m_Changed)
        return;
    // Apply can switch the keyword either way, so both outcomes are restored explicitly.
    if (m_KeywordOn)
        m_Keywords.Enable(BillboardBatchManager::GetFaceCameraPositionKeyword());
    else
        m_Keywords.Disable(BillboardBatchManager::GetFaceCameraPositionKeyword());
    m_Values.GetWritableVectorParam(kShaderVecBillboardTangent) = m_Tangent;
    m_Values.GetWritableVectorParam(kShaderVecBillboardNormal) = m_Normal;
    m_Values.GetWritableVectorParam(kShaderVecBillboardCameraParams) = m_CameraParams;
}
