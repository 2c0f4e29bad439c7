#version 300 es
// "_Color" where the projector's texture coordinates lie in the unit square
// and its depth between its near and far planes; elsewhere nothing.
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
uniform highp mat4 vorla_Projector;
uniform highp mat4 vorla_ProjectorClip;
out highp vec4 v_Projected;
out highp float v_Depth;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Projected = vorla_Projector * in_POSITION0;
    v_Depth = (vorla_ProjectorClip * in_POSITION0).x;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
in highp vec4 v_Projected;
in highp float v_Depth;
layout(location = 0) out vec4 o_Color;
void main()
{
    vec2 uv = v_Projected.xy / v_Projected.w;
    if (v_Projected.w <= 0.0 || any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || v_Depth < 0.0 ||
        v_Depth > 1.0)
        discard;
    o_Color = _Color;
}
#endif
