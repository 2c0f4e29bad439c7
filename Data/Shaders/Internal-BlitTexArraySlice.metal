// Copies slice "_ArraySliceIndex" of the array texture "_MainTex", placed by
// "_MainTex_ST", over the full-screen quad of a blit; into the depth of the
// target when VORLA_TO_DEPTH is defined.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-BlitVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    float _ArraySliceIndex;
};
layout(binding = 0) uniform texture2DArray _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec2 v_UV;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec4 texel = texture(sampler2DArray(_MainTex, sampler_MainTex), vec3(v_UV, _ArraySliceIndex));
#ifdef VORLA_TO_DEPTH
    gl_FragDepth = texel.r;
    o_Color = vec4(0.0);
#else
    o_Color = texel;
#endif
}
#endif
