#ifdef VERTEX
layout(location = 0) in vec4 in_POSITION0;
layout(location = 2) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
