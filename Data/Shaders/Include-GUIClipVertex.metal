#ifdef VERTEX
// GUI vertices with the GUI-space position carried through the clip
// texture's matrix, so that the fragment can fade out what lies outside.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 2) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixV;
    mat4 vorla_MatrixVP;
    mat4 vorla_GUIClipTextureMatrix;
};
layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out vec2 v_ClipUV;
layout(location = 3) out vec2 v_GUIPosition;
void main()
{
    vec4 world = vorla_ObjectToWorld * in_POSITION0;
    gl_Position = vorla_MatrixVP * world;
    vec4 gui = vorla_MatrixV * world;
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
    v_ClipUV = (vorla_GUIClipTextureMatrix * gui).xy;
    v_GUIPosition = gui.xy;
}
#endif
