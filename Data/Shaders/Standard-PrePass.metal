// The default diffuse surface on the light pre-pass path. The base pass
// (VORLA_PREPASS_BASE) writes the world normal packed into 0..1 and no
// specular; the final pass reads the light lightBuffer under its pixel (exp2(-light)
// in low dynamic range, light in HDR) and adds the spherical-harmonics
// ambient, all times _Color.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 0) out vec3 v_Normal;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Normal = mat3(vorla_ObjectToWorld) * in_NORMAL0;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
    vec4 _ScreenParams;
};
layout(location = 0) in vec3 v_Normal;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
#ifdef VORLA_PREPASS_BASE
void main()
{
    o_Color = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0);
}
#else
layout(binding = 0) uniform sampler2D _LightBuffer;
// The built data renders in gamma space.
#ifndef VORLA_COLORSPACE_GAMMA
#define VORLA_COLORSPACE_GAMMA
#endif
#include "Include-AmbientSH.metal"
void main()
{
    vec3 n = normalize(v_Normal);
    vec3 lightBuffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VORLA_HDR_ON
    vec3 light = lightBuffer;
#else
    vec3 light = -log2(max(lightBuffer, vec3(1e-5)));
#endif
    o_Color = vec4(_Color.rgb * (light + AmbientSH(n)), 1.0);
}
#endif
#endif
