// "_TexA" over "_TexB" by "_value" (1: all of A) at level "_Level".
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-CubeFaceVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    float _Level;
    float _value;
};
layout(binding = 0) uniform samplerCube _TexA;
layout(binding = 1) uniform samplerCube _TexB;
layout(location = 0) in vec3 v_Direction;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = mix(textureLod(_TexB, v_Direction, _Level), textureLod(_TexA, v_Direction, _Level), _value);
}
#endif
