// The screen-space shadow mask of a directional light: each pixel's position
// comes back from the camera depth along the far-plane corner ray of the
// quad's texture coordinate 1 (under VORLA_INV_PROJECTION through the
// camera's inverse projection instead, for projections that are not
// affine), is taken into the cascade it falls in and compared with the
// shadow map. VORLA_PCF_SOFT filters 3 x 3 comparisons. The result is the
// light's visibility, raised to 1 - strength in shadow.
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
layout(location = 4) in vec3 in_TEXCOORD1;
layout(location = 0) out vec2 v_UV;
layout(location = 1) out vec3 v_Ray;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_UV = in_TEXCOORD0;
    v_Ray = in_TEXCOORD1;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _ZBufferParams;
    vec4 _LightShadowData;
    vec4 _LightSplitsNear;
    vec4 _LightSplitsFar;
    vec4 vorla_ShadowSplitSpheres0;
    vec4 vorla_ShadowSplitSpheres1;
    vec4 vorla_ShadowSplitSpheres2;
    vec4 vorla_ShadowSplitSpheres3;
    vec4 vorla_ShadowSplitSqRadii;
    mat4 vorla_CameraToWorld;
    mat4 vorla_CameraInvProjection;
    mat4 vorla_WorldToShadow0;
    mat4 vorla_WorldToShadow1;
    mat4 vorla_WorldToShadow2;
    mat4 vorla_WorldToShadow3;
};
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2DShadow _ShadowMapTexture;
layout(location = 0) in vec2 v_UV;
layout(location = 1) in vec3 v_Ray;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;

// The cascade weights: one of them 1, or none beyond the last cascade.
vec4 CascadeWeights(vec3 world, float viewDepth)
{
#ifdef SHADOWS_SPLIT_SPHERES
    vec3 d0 = world - vorla_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - vorla_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - vorla_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - vorla_ShadowSplitSpheres3.xyz;
    vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), vorla_ShadowSplitSqRadii));
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    return inside;
#else
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
#endif
}

float Compare(vec3 coord)
{
#ifdef VORLA_PCF_SOFT
    vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));
    return sum / 9.0;
#else
    return texture(_ShadowMapTexture, coord);
#endif
}

void main()
{
    float rawDepth = texture(_CameraDepthTexture, v_UV).r;
#ifdef VORLA_INV_PROJECTION
    vec4 clip = vec4(v_UV * 2.0 - 1.0, rawDepth, 1.0);
    vec4 view = vorla_CameraInvProjection * clip;
    view.xyz /= view.w;
    view.z = -view.z;
#else
    float linear01 = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    vec4 view = vec4(v_Ray * linear01, 1.0);
#endif
    vec3 world = (vorla_CameraToWorld * vec4(view.xyz, 1.0)).xyz;
    vec4 w = CascadeWeights(world, view.z);
    if (dot(w, vec4(1.0)) < 0.5)
    {
        o_Color = vec4(1.0);
        return;
    }
    vec4 p = vec4(world, 1.0);
    vec3 coord = (vorla_WorldToShadow0 * p).xyz * w.x + (vorla_WorldToShadow1 * p).xyz * w.y +
                 (vorla_WorldToShadow2 * p).xyz * w.z + (vorla_WorldToShadow3 * p).xyz * w.w;
    float visible = mix(_LightShadowData.x, 1.0, Compare(coord));
    o_Color = vec4(visible);
}
#endif
