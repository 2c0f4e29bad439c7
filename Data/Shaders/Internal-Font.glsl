#version 300 es
// Legacy text: the vertex colour (times _Color) with the font atlas's alpha.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = v_Color * _Color;
    o_Color.a *= texture(_MainTex, v_TexCoord).a;
}
#endif
