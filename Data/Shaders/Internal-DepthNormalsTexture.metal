// The camera's depth-normals texture for opaque objects: the view-space
// normal in xy (stereographic, n.xy / (n.z + 1) / 1.7777 * 0.5 + 0.5) and
// the view depth over the far plane in zw (z + w / 255, each 8 bits).
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixV;
    mat4 vorla_MatrixVP;
    vec4 _ProjectionParams;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 0) out vec4 v_NormalDepth;
void main()
{
    vec4 world = vorla_ObjectToWorld * in_POSITION0;
    gl_Position = vorla_MatrixVP * world;
    v_NormalDepth.xyz = mat3(vorla_MatrixV) * (mat3(vorla_ObjectToWorld) * in_NORMAL0);
    v_NormalDepth.w = -(vorla_MatrixV * world).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = 0) in vec4 v_NormalDepth;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec3 n = normalize(v_NormalDepth.xyz);
    vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depth = fract(vec2(1.0, 255.0) * clamp(v_NormalDepth.w, 0.0, 0.999));
    depth.x -= depth.y / 255.0;
    o_Color = vec4(normal, depth);
}
#endif
