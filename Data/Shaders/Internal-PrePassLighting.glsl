#version 300 es
// Light pre-pass lighting: one light on one drawn pixel, its position from
// the depth texture through the camera's inverse projection and its normal
// from the normals-and-specular target. The light buffer holds light without
// albedo, blended by the material's _SrcBlend/_DstBlend: exp2(-light)
// multiplied in low dynamic range (pass 0), light added in HDR (pass 1).
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out vec4 o_Color;
uniform sampler2D _CameraNormalsTexture;
#include "Include-LightAtPixel.glsl"
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    vec3 n = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    o_Color = LightBufferValue(LightAtPixel(uv, n));
}
#endif
