// "_Color" where the projector's texture coordinates lie in the unit square
// and its depth between its near and far planes; elsewhere nothing.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    mat4 vorla_Projector;
    mat4 vorla_ProjectorClip;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec4 v_Projected;
layout(location = 1) out float v_Depth;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Projected = vorla_Projector * in_POSITION0;
    v_Depth = (vorla_ProjectorClip * in_POSITION0).x;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
};
layout(location = 0) in vec4 v_Projected;
layout(location = 1) in float v_Depth;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec2 uv = v_Projected.xy / v_Projected.w;
    if (v_Projected.w <= 0.0 || any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || v_Depth < 0.0 ||
        v_Depth > 1.0)
        discard;
    o_Color = _Color;
}
#endif
