// A sky of six images, one per cube face: each pass draws its face of the
// unit cube around the camera with the face's texture, drawn behind
// everything (no depth writes, both sides).
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-ColorTexCoordVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
#if defined(VORLA_SKY_FACE0)
layout(binding = 0) uniform sampler2D _PosZTex;
#define FACE_TEXTURE _PosZTex
#elif defined(VORLA_SKY_FACE1)
layout(binding = 0) uniform sampler2D _NegZTex;
#define FACE_TEXTURE _NegZTex
#elif defined(VORLA_SKY_FACE2)
layout(binding = 0) uniform sampler2D _PosXTex;
#define FACE_TEXTURE _PosXTex
#elif defined(VORLA_SKY_FACE3)
layout(binding = 0) uniform sampler2D _NegXTex;
#define FACE_TEXTURE _NegXTex
#elif defined(VORLA_SKY_FACE4)
layout(binding = 0) uniform sampler2D _PosYTex;
#define FACE_TEXTURE _PosYTex
#else
layout(binding = 0) uniform sampler2D _NegYTex;
#define FACE_TEXTURE _NegYTex
#endif
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Tint;
};
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = texture(FACE_TEXTURE, v_TexCoord) * v_Color * _Tint;
}
#endif
