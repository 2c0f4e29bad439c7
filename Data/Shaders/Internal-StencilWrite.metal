// Writes only stencil: the caller's states turn colour writes off.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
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
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = vec4(0.0);
}
#endif
