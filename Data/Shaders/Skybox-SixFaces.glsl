#version 300 es
// A sky of six images, one per cube face: each pass draws its face of the
// unit cube around the camera with the face's texture, drawn behind
// everything (no depth writes, both sides).
#include "Include-ColorTexCoordVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
#if defined(VORLA_SKY_FACE0)
uniform lowp sampler2D _PosZTex;
#define FACE_TEXTURE _PosZTex
#elif defined(VORLA_SKY_FACE1)
uniform lowp sampler2D _NegZTex;
#define FACE_TEXTURE _NegZTex
#elif defined(VORLA_SKY_FACE2)
uniform lowp sampler2D _PosXTex;
#define FACE_TEXTURE _PosXTex
#elif defined(VORLA_SKY_FACE3)
uniform lowp sampler2D _NegXTex;
#define FACE_TEXTURE _NegXTex
#elif defined(VORLA_SKY_FACE4)
uniform lowp sampler2D _PosYTex;
#define FACE_TEXTURE _PosYTex
#else
uniform lowp sampler2D _NegYTex;
#define FACE_TEXTURE _NegYTex
#endif
uniform vec4 _Tint;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = texture(FACE_TEXTURE, v_TexCoord) * v_Color * _Tint;
}
#endif
