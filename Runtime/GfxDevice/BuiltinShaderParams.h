#pragma once
// Built-in shader parameters: the vectors, matrices and default textures
// whose values the device supplies itself, their names, synonyms and array
// sizes, and the record of their current values. The lookups are built once
// at start-up and read from any thread afterwards.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 33,
    kShaderVecWorldSpaceCameraPos = 36,
    kShaderVecProjectionParams = 38,
    kShaderVecScreenParams = 39,
    kShaderVecZBufferParams = 40,
    kShaderVecOrthoParams = 41,
    kShaderVecLightShadowBias = 53,
    kShaderVecShadowColor = 63,
    kShaderVecFogStart = 83,
    kShaderVecFogEnd = 84,
    kShaderVecFogDensity = 85,
    kShaderVecFogColor = 86,
    kShaderVecFogParams = 87,
    kShaderVecAmbientSky = 94,
    kShaderVecAmbientEquator = 95,
    kShaderVecAmbientGround = 96,
    kShaderVecIndirectSpecColor = 97,
    kShaderVecBillboardNormal = 106,
    kShaderVecBillboardTangent = 107,
    kShaderVecBillboardCameraParams = 108,
    kBuiltinVectorParamCount = 117,
};

enum BuiltinShaderMatrixParam
{
    kShaderMatProj = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
    kShaderMatWorldToCamera = 4,
    kShaderMatCameraToWorld = 5,
    kShaderMatWorldToShadow = 6,
    kShaderMatCameraProjection = 16,
    kShaderMatCameraInvProjection = 17,
    kBuiltinMatrixParamCount = 22,
};

enum BuiltinShaderTexEnvParam
{
    kBuiltinTexEnvParamCount = 23,
};

enum { kShaderInstanceMatrixCount = 6 };

// Ids of built-in names: vector i, matrix i and default texture i.
constexpr int32_t kBuiltinVectorNameBit = 0x40000000;
constexpr int32_t kBuiltinMatrixNameBit = static_cast<int32_t>(0x80000000u);
constexpr int32_t kBuiltinTexEnvNameBits = static_cast<int32_t>(0xC0000000u);

// One default-texture binding as the device passes it on (texture id,
// units, sampler words); a fresh one binds no texture.
struct BuiltinTexEnvValue
{
    int32_t words[6];
};

class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();

    bool isDirty;
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    BuiltinTexEnvValue texEnvs[kBuiltinTexEnvParamCount];

    const Vector4f& GetVectorParam(BuiltinShaderVectorParam param) const { return vectors[param]; }
    Vector4f& GetWritableVectorParam(BuiltinShaderVectorParam param) { isDirty = true; return vectors[param]; }
    const Matrix4x4f& GetMatrixParam(BuiltinShaderMatrixParam param) const { return matrices[param]; }
    Matrix4x4f& GetWritableMatrixParam(BuiltinShaderMatrixParam param) { isDirty = true; return matrices[param]; }
};

// Builds the four lookups once; later calls do nothing.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// True, and the slot or index, when the name (a synonym, or for vectors and
// matrices an array's base name) is built in; the index pointer may be null.
bool IsShaderInstanceMatrixParam(const char* name, int* index);
bool IsVectorBuiltinParam(const char* name, int* index);
bool IsMatrixBuiltinParam(const char* name, int* index);
bool IsTexEnvBuiltinParam(const char* name, int* index);
// Writes the named built-in value; nothing when the name is not built in.
void SetBuiltinVectorByName(BuiltinShaderParamValues& values, const char* name, const Vector4f& value);
void SetBuiltinMatrixByName(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value);

// "<noninit>" for an index outside the list.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

// The first element of an array reports the array's size; plain values 1.
int GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam param);
int GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam param);
