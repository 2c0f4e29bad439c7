#version 300 es
// Copies the depth of "_MainTex" (a depth texture), placed by "_MainTex_ST",
// into the colour of the target, over the full-screen quad of a blit.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
uniform highp vec4 _MainTex_ST;
out highp vec2 v_UV;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_UV = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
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
