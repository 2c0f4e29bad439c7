#pragma once
// The camera values billboard shaders turn their quads with: tangent,
// normal and camera position with its angle, and the keyword that makes
// them face the camera's position instead of its plane. Main thread, on the
// keywords and built-in values of the render in progress.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class BuiltinShaderParamValues;
struct ShaderKeywordSet;

class BillboardBatchManager
{
public:
    // "BILLBOARD_FACE_CAMERA_POS", registered on first use.
    static int GetFaceCameraPositionKeyword();
    static void SetBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values,
                                        bool faceCameraPosition, const Matrix4x4f& cameraMatrix,
                                        const Vector3f& cameraPosition);
};

// Returns the angle, in [0, 2 pi).
float CalculateBillboardProperties(const Matrix4x4f& matrix, Vector3f& tangent, Vector3f& normal, float& angle);

// Sets the values for another viewpoint (a shadow-casting light) and puts
// the saved ones back when it goes, if Apply was called.
class AutoBillboardShaderProps
{
public:
    AutoBillboardShaderProps(ShaderKeywordSet& keywords, BuiltinShaderParamValues& values);
    ~AutoBillboardShaderProps();
    AutoBillboardShaderProps(const AutoBillboardShaderProps&) = delete;
    AutoBillboardShaderProps& operator=(const AutoBillboardShaderProps&) = delete;

    void Apply(bool faceCameraPosition, const Matrix4x4f& cameraMatrix, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Values;
    Vector4f m_Tangent;
    Vector4f m_Normal;
    Vector4f m_CameraParams;
    bool m_KeywordOn;
    bool m_Changed = false;
};
