// Deferred shading. Pass 0 (VORLA_LIGHT_PASS) lights one G-lightBuffer pixel
// with one light: the position comes back from the depth texture through
// the camera's inverse projection, the albedo and normal from G-buffer
// targets 0 and 2; the result is blended into the light lightBuffer by the
// material's _SrcBlend/_DstBlend (one, one in HDR; destination colour, zero
// for the exp2(-light) lightBuffer otherwise). Pass 1 turns the light lightBuffer into
// colour: -log2 of it outside HDR.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) in vec4 in_POSITION0;
#ifndef VORLA_LIGHT_PASS
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 v_UV;
#endif
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
#ifndef VORLA_LIGHT_PASS
    v_UV = in_TEXCOORD0;
#endif
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
#ifdef VORLA_LIGHT_PASS
layout(binding = 0) uniform sampler2D _CameraGBufferTexture0;
layout(binding = 1) uniform sampler2D _CameraGBufferTexture2;
#include "Include-LightAtPixel.metal"
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    o_Color = LightBufferValue(albedo * LightAtPixel(uv, n));
}
#else
layout(binding = 2) uniform sampler2D _LightBuffer;
layout(location = 0) in vec2 v_UV;
void main()
{
    vec4 lightBuffer = texture(_LightBuffer, v_UV);
    o_Color = vec4(-log2(max(lightBuffer.rgb, vec3(1e-5))), 1.0);
}
#endif
#endif
