#version 300 es
// Light halos: the vertex colour with a soft round falloff from the centre
// of each halo (texture coordinate (0.5, 0.5)) to its ring, added to the target.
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
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    float t = 1.0 - clamp(length(v_TexCoord - 0.5) * 2.0, 0.0, 1.0);
    o_Color = vec4(v_Color.rgb * t * t, 0.0);
}
#endif
