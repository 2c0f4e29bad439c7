// One colour, "_Color", over the mesh's triangles. With VORLA_FULLSCREEN_TRIANGLE
// the triangle comes from the vertex number and covers the target, for
// draws without a mesh.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
#if defined(VORLA_FULLSCREEN_TRIANGLE)
void main()
{
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#else
layout(location = 0) in vec4 in_POSITION0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
};
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = _Color;
}
#endif
