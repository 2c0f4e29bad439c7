// A mesh's lightmap layout drawn flat: each vertex goes where its static
// (second) or realtime (third) texture coordinates, through the lightmap's
// scale and offset, put it in the 0..1 square; "_Color" over the triangles.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_MatrixVP;
    vec4 vorla_LightmapST;
    vec4 vorla_DynamicLightmapST;
    float _StaticUV1;
};
layout(location = 4) in vec2 in_TEXCOORD1;
layout(location = 5) in vec2 in_TEXCOORD2;
void main()
{
    vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * vorla_LightmapST.xy + vorla_LightmapST.zw
                                     : in_TEXCOORD2 * vorla_DynamicLightmapST.xy + vorla_DynamicLightmapST.zw;
    gl_Position = vorla_MatrixVP * vec4(uv, 0.0, 1.0);
}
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
