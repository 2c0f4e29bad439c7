#version 300 es
// One colour, "_Color", over the mesh's triangles. With VORLA_FULLSCREEN_TRIANGLE
// the triangle comes from the vertex number and covers the target, for
// draws without a mesh; OpenGL ES 2 has no vertex number and keeps the mesh.
#ifdef VERTEX
#if defined(VORLA_FULLSCREEN_TRIANGLE) && __VERSION__ >= 300
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#else
in highp vec4 in_POSITION0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = _Color;
}
#endif
