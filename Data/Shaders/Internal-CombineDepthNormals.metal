// The depth-normals texture of the deferred paths: the depth texture made
// linear over the far plane and the G-buffer's world normal turned into view
// space, encoded as the depth-normals shader encodes them.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 v_UV;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_UV = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _ZBufferParams;
    mat4 vorla_MatrixV;
};
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2D _CameraGBufferTexture2;
layout(location = 0) in vec2 v_UV;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, v_UV).r + _ZBufferParams.y);
    vec3 n = normalize(mat3(vorla_MatrixV) * (texture(_CameraGBufferTexture2, v_UV).xyz * 2.0 - 1.0));
    vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 encoded = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));
    encoded.x -= encoded.y / 255.0;
    o_Color = vec4(normal, encoded);
}
#endif
