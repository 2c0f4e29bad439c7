#ifdef VERTEX
// A full-face quad whose texture coordinate is the cube direction at its corner.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 3) in vec3 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) out vec3 v_Direction;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Direction = in_TEXCOORD0;
}
#endif
