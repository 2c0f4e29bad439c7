// The ambient light of the spherical harmonics at a world normal. The probe
// holds linear light; under VORLA_COLORSPACE_GAMMA it is taken to gamma space.
layout(std140, binding = 3) uniform VorlaSH
{
    vec4 vorla_SHAr;
    vec4 vorla_SHAg;
    vec4 vorla_SHAb;
    vec4 vorla_SHBr;
    vec4 vorla_SHBg;
    vec4 vorla_SHBb;
    vec4 vorla_SHC;
};
vec3 AmbientSH(vec3 n)
{
    vec4 n4 = vec4(n, 1.0);
    vec3 x1 = vec3(dot(vorla_SHAr, n4), dot(vorla_SHAg, n4), dot(vorla_SHAb, n4));
    vec4 b = n.xyzz * n.yzzx;
    vec3 x2 = vec3(dot(vorla_SHBr, b), dot(vorla_SHBg, b), dot(vorla_SHBb, b));
    vec3 sh = max(x1 + x2 + vorla_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
#ifdef VORLA_COLORSPACE_GAMMA
    vec3 low = sh * 12.92;
    vec3 high = 1.055 * pow(sh, vec3(1.0 / 2.4)) - 0.055;
    sh = mix(high, low, vec3(lessThanEqual(sh, vec3(0.0031308))));
#endif
    return sh;
}
