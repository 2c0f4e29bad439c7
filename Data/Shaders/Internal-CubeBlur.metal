// A Gaussian of "_MainTex" at level "_Level" around the face direction: a
// square of (2 "_Radius" + 1)^2 samples in the plane across the direction,
// spaced by the written level's texel ("_Texel" of the unit face, times
// "_Scale"), with sigma half the radius.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-CubeFaceVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    float _Level;
    float _Texel;
    float _Scale;
    float _Radius;
};
layout(binding = 0) uniform samplerCube _MainTex;
layout(location = 0) in vec3 v_Direction;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec3 n = normalize(v_Direction);
    vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(up, n));
    vec3 b = cross(n, t);
    // A face spans 2 units of the plane at distance 1.
    float spacing = 2.0 * _Texel * _Scale;
    int radius = clamp(int(_Radius), 0, 4);
    float sigma = max(_Radius * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int y = -radius; y <= radius; ++y)
    {
        for (int x = -radius; x <= radius; ++x)
        {
            float w = exp(-float(x * x + y * y) / (2.0 * sigma * sigma));
            sum += w * textureLod(_MainTex, n + (float(x) * t + float(y) * b) * spacing, _Level);
            total += w;
        }
    }
    o_Color = sum / total;
}
#endif
