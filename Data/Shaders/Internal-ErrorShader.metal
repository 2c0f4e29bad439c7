// Drawn in place of shaders that cannot run: opaque magenta over what it
// covers. The triangle comes from the vertex number, so it needs no mesh.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
