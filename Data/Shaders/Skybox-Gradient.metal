// A sky drawn on the unit sphere around the camera from its view directions:
// ground, horizon and zenith colours blended by height, and the sun (the
// skybox's only light) as a soft disc in its colour.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-CubeFaceVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _SkyColor;
    vec4 _HorizonColor;
    vec4 _GroundColor;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
};
layout(location = 0) in vec3 v_Direction;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec3 d = normalize(v_Direction);
    vec3 sky = d.y >= 0.0 ? mix(_HorizonColor.rgb, _SkyColor.rgb, sqrt(d.y))
                          : mix(_HorizonColor.rgb, _GroundColor.rgb, sqrt(-d.y));
    float sun = pow(max(dot(d, _WorldSpaceLightPos0.xyz), 0.0), 512.0);
    o_Color = vec4(sky + _LightColor0.rgb * sun, 1.0);
}
#endif
