// Writes the red channel of "_MainTex", placed by "_MainTex_ST", as the
// depth of the target, over the full-screen quad of a blit.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-BlitVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec2 v_UV;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    gl_FragDepth = texture(sampler2D(_MainTex, sampler_MainTex), v_UV).r;
    o_Color = vec4(0.0);
}
#endif
