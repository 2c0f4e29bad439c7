// Writes "_MainTex" in the face direction at level of detail "_Level".
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-CubeFaceVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    float _Level;
};
layout(binding = 0) uniform textureCube _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec3 v_Direction;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = textureLod(samplerCube(_MainTex, sampler_MainTex), v_Direction, _Level);
}
#endif
