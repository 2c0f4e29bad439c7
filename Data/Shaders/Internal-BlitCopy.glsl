#version 300 es
// Copies "_MainTex", placed by "_MainTex_ST" and tinted by "_Color", over the
// full-screen quad of a blit.
#include "Include-BlitVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 v_UV;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = texture(_MainTex, v_UV) * _Color;
}
#endif
