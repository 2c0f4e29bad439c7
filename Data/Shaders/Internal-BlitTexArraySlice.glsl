#version 300 es
// Copies slice "_ArraySliceIndex" of the array texture "_MainTex", placed by
// "_MainTex_ST", over the full-screen quad of a blit; into the depth of the
// target when VORLA_TO_DEPTH is defined.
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
