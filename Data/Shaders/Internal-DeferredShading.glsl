#version 300 es
// Deferred shading. Pass 0 (VORLA_LIGHT_PASS) lights one G-buffer pixel
// with one light: the position comes back from the depth texture through
// the camera's inverse projection, the albedo and normal from G-buffer
// targets 0 and 2; the result is blended into the light buffer by the
// material's _SrcBlend/_DstBlend (one, one in HDR; destination colour, zero
// for the exp2(-light) buffer otherwise). Pass 1 turns the light buffer into
// colour: -log2 of it outside HDR.
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
#ifndef VORLA_LIGHT_PASS
in highp vec2 in_TEXCOORD0;
out highp vec2 v_UV;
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
precision highp float;
layout(location = 0) out vec4 o_Color;
#ifdef VORLA_LIGHT_PASS
uniform sampler2D _CameraGBufferTexture0;
uniform sampler2D _CameraGBufferTexture2;
#include "Include-LightAtPixel.glsl"
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    o_Color = LightBufferValue(albedo * LightAtPixel(uv, n));
}
#else
uniform sampler2D _LightBuffer;
in highp vec2 v_UV;
void main()
{
    vec4 buffer = texture(_LightBuffer, v_UV);
    o_Color = vec4(-log2(max(buffer.rgb, vec3(1e-5))), 1.0);
}
#endif
#endif
