#ifdef VERTEX
// GUI vertices with the GUI-space position carried through the clip
// texture's matrix, so that the fragment can fade out what lies outside.
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixV;
uniform highp mat4 vorla_MatrixVP;
uniform highp mat4 vorla_GUIClipTextureMatrix;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
out highp vec2 v_ClipUV;
out highp vec2 v_GUIPosition;
void main()
{
    highp vec4 world = vorla_ObjectToWorld * in_POSITION0;
    gl_Position = vorla_MatrixVP * world;
    highp vec4 gui = vorla_MatrixV * world;
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
    v_ClipUV = (vorla_GUIClipTextureMatrix * gui).xy;
    v_GUIPosition = gui.xy;
}
#endif
