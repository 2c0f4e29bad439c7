// The default diffuse surface's G-buffer pass: _Color as albedo, no
// specular, the world normal packed into 0..1, and the ambient light of the
// spherical harmonics as the light buffer's start. In low dynamic range the
// light buffer holds exp2(-light), so that lights multiply into it.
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
};
// The built data renders in gamma space.
#ifndef VORLA_COLORSPACE_GAMMA
#define VORLA_COLORSPACE_GAMMA
#endif
#include "Include-AmbientSH.metal"
layout(location = 0) in vec3 v_Normal;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Albedo;
layout(location = VORLA_OUTPUT(1)) out vec4 o_Specular;
layout(location = VORLA_OUTPUT(2)) out vec4 o_Normal;
layout(location = VORLA_OUTPUT(3)) out vec4 o_Light;
void main()
{
    vec3 n = normalize(v_Normal);
    o_Albedo = vec4(_Color.rgb, 1.0);
    o_Specular = vec4(0.0);
    o_Normal = vec4(n * 0.5 + 0.5, 1.0);
    vec3 ambient = _Color.rgb * AmbientSH(n);
#ifdef VORLA_HDR_ON
    o_Light = vec4(ambient, 1.0);
#else
    o_Light = vec4(exp2(-ambient), 1.0);
#endif
}
#endif
