#version 300 es
// Writes only stencil: the caller's states turn colour writes off.
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
precision highp float;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = vec4(0.0);
}
#endif
