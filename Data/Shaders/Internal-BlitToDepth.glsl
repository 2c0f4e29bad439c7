#version 300 es
// Writes the red channel of "_MainTex", placed by "_MainTex_ST", as the
// depth of the target, over the full-screen quad of a blit.
#include "Include-BlitVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    gl_FragDepth = texture(_MainTex, v_UV).r;
    o_Color = vec4(0.0);
}
#endif
