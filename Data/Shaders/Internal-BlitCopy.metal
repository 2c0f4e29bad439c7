// Copies "_MainTex", placed by "_MainTex_ST" and tinted by "_Color", over the
// full-screen quad of a blit.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-BlitVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
};
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec2 v_UV;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = texture(sampler2D(_MainTex, sampler_MainTex), v_UV) * _Color;
}
#endif
