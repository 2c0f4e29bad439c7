// Clears by drawing a full-screen triangle at the clear depth in the clear
// colour; the pass's state decides which of colour, depth and stencil it
// writes. Clip depth runs from 0 to 1.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    float _ClearDepth;
};
void main()
{
    vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, _ClearDepth, 1.0);
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _ClearColor;
};
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = _ClearColor;
}
#endif
