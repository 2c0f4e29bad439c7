#version 300 es
// Copies the depth of "_MainTex" (a depth texture), placed by "_MainTex_ST",
// into the colour of the target, over the full-screen quad of a blit.
#include "Include-BlitVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = vec4(texture(_MainTex, v_UV).r);
}
#endif
