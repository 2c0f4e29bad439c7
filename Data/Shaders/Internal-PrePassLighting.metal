// Light pre-pass lighting: one light on one drawn pixel, its position from
// the depth texture through the camera's inverse projection and its normal
// from the normals-and-specular target. The light buffer holds light without
// albedo, blended by the material's _SrcBlend/_DstBlend: exp2(-light)
// multiplied in low dynamic range (pass 0), light added in HDR (pass 1).
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) in vec4 in_POSITION0;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
layout(binding = 0) uniform sampler2D _CameraNormalsTexture;
#include "Include-LightAtPixel.metal"
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    vec3 n = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    o_Color = LightBufferValue(LightAtPixel(uv, n));
}
#endif
