// "_MainTex" over the mesh's first UVs, unlit: what a procedural texture shows
// on a quad.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(location = 0) in vec4 in_POSITION0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) out vec2 v_TexCoord;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = texture(sampler2D(_MainTex, sampler_MainTex), v_TexCoord);
}
#endif
