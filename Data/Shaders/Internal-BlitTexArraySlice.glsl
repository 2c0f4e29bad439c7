#version 300 es
// Copies slice "_ArraySliceIndex" of the array texture "_MainTex", placed by
// "_MainTex_ST", over the full-screen quad of a blit; into the depth of the
// target when VORLA_TO_DEPTH is defined.
#include "Include-BlitVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DArray _MainTex;
uniform highp float _ArraySliceIndex;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    vec4 texel = texture(_MainTex, vec3(v_UV, _ArraySliceIndex));
#ifdef VORLA_TO_DEPTH
    gl_FragDepth = texel.r;
    o_Color = vec4(0.0);
#else
    o_Color = texel;
#endif
}
#endif
