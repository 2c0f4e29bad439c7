#ifdef VERTEX
// A full-face quad whose texture coordinate is the cube direction at its corner.
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
out highp vec3 v_Direction;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Direction = in_TEXCOORD0;
}
#endif
