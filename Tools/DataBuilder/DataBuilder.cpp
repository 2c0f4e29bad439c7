// Writes the player's application folder data: <folder>/Data with
// "boot.config", the "Managed" folder, "globalgamemanagers" (the manager of
// global slot i at local identifier i + 1), "globalgamemanagers.assets",
// "vorla default resources" (the built-in error and clear shaders, whose
// GLSL ES 3.00 programs come from the source tree's Data/Shaders, and the
// built-in font), "level0" (the app, from the scene sources in Data/App; with
// --engine-scene the engine's test scene of a camera, quads and canvases) and
// "sharedassets0.assets" (with two meshes the first scene preloads, one
// stored plainly and one compressed, and the objects of the other files
// "level0" refers to), and "level0.resource" (the sound banks of the scene's
// audio clips, from their sources in Data/Audio).
// --procedural the engine scene whose "Left" quad shows a procedural checker.
// Usage: vorla-databuilder [--engine-scene] [--splash | --without-camera | --without-audio | --engine-splash | --procedural] [--metal] [--msaa] [--connect-test <config url> <events url> [--performance-reporting] [--analytics-tracker]] <application folder>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/PerformanceReporting/PerformanceReportingManager.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Platform/Substance/SubstancePackageWriter.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/AppTexts.h"
#include "Tools/AudioClips/ClipAssets.h"
#include "Tools/AppScene/AppSceneWriter.h"
#include "Tools/AppScene/SceneSource.h"
#include "Tools/DataBuilder/GameSkin.h"
#include "Tools/DataBuilder/TrackerObject.h"
#include "Tools/RichTextAssets/RichTextResources.h"
#include "Tools/ScenePreload/ScenePreload.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"
#include "Tools/ShaderWriter/ShaderWriter.h"
#include "Tools/ShaderWriter/UIShaders.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The type code stored for the engine's own assemblies; the player does not read it.
constexpr int32_t kEngineAssemblyType = 2;
// The application's own script classes.
constexpr const char* kApplicationAssembly = "Assembly-CSharp.dll";

// A new object with its class defaults, as the player expects of a built file.
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
    object->Reset();
    return object;
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteText(const std::string& path, const char* text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && ok;
}

// Where each object written to the player's other files is: its file's path
// as the player opens it and its local identifier, by instance ID.
std::map<int32_t, std::pair<core::string, int64_t>> s_Stored;

// Adds the object to the built-in resources' writer, noting where it is.
void AddBuiltinResource(SerializedFileWriter& writer, Object& object, int64_t localIdentifier)
{
    writer.AddObject(object, localIdentifier);
    s_Stored[object.GetInstanceID()] = {core::string(BuiltinResourceManager::kResourcePath), localIdentifier};
}

// The rich-text assets once written, for the app's rich texts to refer to.
RichTextAssets::WrittenResources s_RichTextResources;

bool Write(SerializedFileWriter& writer, const std::string& path)
{
    writer.SetEngineVersion(VORLA_VERSION_TEXT);
    if (writer.WriteToFile(core::string(path.c_str())))
        return true;
    std::fprintf(stderr, "vorla-databuilder: could not write %s\n", path.c_str());
    return false;
}

constexpr int64_t kUnlitColorIdentifier = 10753;
constexpr int64_t kGUITextureIdentifier = 9000;
// The immediate-mode GUI's clipped texture, clipped text and rounded rectangle.
constexpr int64_t kGUITextureClipIdentifier = 9001;
constexpr int64_t kGUITextureClipTextIdentifier = 9002;
constexpr int64_t kGUIRoundedRectIdentifier = 9003;
// The engine logo the splash shows: its texture and its sprite.
constexpr int64_t kSplashLogoTextureIdentifier = 10403;
constexpr int64_t kSplashLogoSpriteIdentifier = 10404;
constexpr const char* kSplashLogoName = "VorlaSplash-cube.png";
constexpr int kSplashLogoSize = 128;
// The default spot cookie and flare image: a soft white disc.
constexpr int64_t kSoftDiscIdentifier = 10001;
constexpr const char* kSoftDiscName = "Soft.psd";
constexpr int kSoftDiscSize = 64;
constexpr const char* kUnlitColorFullScreenKeyword = "VORLA_FULLSCREEN_TRIANGLE";
constexpr int64_t kBlitCopyIdentifier = 10754;
// The copy shaders of the blits' other copy modes, the last three to depth.
constexpr int64_t kFirstCopyModeIdentifier = 10790;
constexpr int64_t kFirstToDepthIdentifier = 10793;
constexpr int64_t kArraySliceToDepthIdentifier = 10795;
constexpr int64_t kLastCopyModeIdentifier = 10797;
constexpr const char* kToDepthDefine = "VORLA_TO_DEPTH";
constexpr int64_t kStandardIdentifier = 10760;
constexpr int64_t kHaloIdentifier = 10761;
constexpr int64_t kFlareIdentifier = 10762;
constexpr int64_t kUnlitTextureIdentifier = 10920;
// The GI debug views: a GI texture over a quad, and a mesh's lightmap layout.
constexpr int64_t kGIDebugTextureUVIdentifier = 10950;
constexpr int64_t kGIDebugUV1sAsPositionsIdentifier = 10951;
constexpr int64_t kDepthNormalsIdentifier = 10763;
constexpr int64_t kCombineDepthNormalsIdentifier = 10764;
constexpr int64_t kDeferredShadingIdentifier = 10765;
constexpr int64_t kStencilWriteIdentifier = 10766;
constexpr int64_t kDeferredReflectionsIdentifier = 10810;
constexpr const char* kReflectionPassDefine = "VORLA_REFLECTION_PASS";
constexpr int64_t kPrePassLightingIdentifier = 10820;
// The sky shaders: six faces of images, and a gradient on the sky sphere.
constexpr int64_t kSkyboxSixFacesIdentifier = 10830;
constexpr int64_t kSkyboxGradientIdentifier = 10831;
constexpr const char* kSkyFaceDefines[6] = {"VORLA_SKY_FACE0", "VORLA_SKY_FACE1", "VORLA_SKY_FACE2",
                                            "VORLA_SKY_FACE3", "VORLA_SKY_FACE4", "VORLA_SKY_FACE5"};
// The reflection probes' cubemap blend, blur and copy.
constexpr int64_t kFirstCubeFaceIdentifier = 10840;
constexpr int64_t kLastCubeFaceIdentifier = 10842;
constexpr int64_t kProjectedColorIdentifier = 10870;
constexpr int64_t kScreenSpaceShadowsIdentifier = 10850;
constexpr const char* kPCFSoftDefine = "VORLA_PCF_SOFT";
constexpr const char* kInverseProjectionDefine = "VORLA_INV_PROJECTION";
constexpr const char* kSplitSpheresKeyword = "SHADOWS_SPLIT_SPHERES";
// The built-in resources' table names the light meshes at these identifiers.
constexpr int64_t kIcosphereMeshIdentifier = 10211;
constexpr int64_t kIcosahedronMeshIdentifier = 10212;
constexpr int64_t kPyramidMeshIdentifier = 10213;
// ... and the unit cube the deferred reflections draw probe boxes with.
constexpr int64_t kCubeMeshIdentifier = 10202;
constexpr const char* kLightPassDefine = "VORLA_LIGHT_PASS";
constexpr const char* kHDRKeyword = "VORLA_HDR_ON";
// The default diffuse surface's G-buffer pass, a source of its own.
constexpr const char* kStandardDeferredSource = "Standard-Deferred.glsl";
// ... and its light pre-pass passes.
constexpr const char* kStandardPrePassSource = "Standard-PrePass.glsl";
constexpr const char* kPrePassBaseDefine = "VORLA_PREPASS_BASE";
constexpr int64_t kMotionVectorsIdentifier = 10800;
constexpr const char* kMotionVectorsSource = "Internal-MotionVectors.glsl";
constexpr const char* kObjectMotionDefine = "VORLA_OBJECT_MOTION";
constexpr const char* kCopyDepthDefine = "VORLA_COPY_DEPTH";
// The built-in resources' table names "Sphere.fbx" at this identifier.
constexpr int64_t kSphereMeshIdentifier = 10200;
constexpr const char* kStandardBasePassDefine = "VORLA_BASE_PASS";
constexpr const char* kVertexLightKeyword = "VERTEXLIGHT_ON";
constexpr const char* kLightmapKeyword = "LIGHTMAP_ON";
constexpr const char* kDynamicLightmapKeyword = "DYNAMICLIGHTMAP_ON";
constexpr const char* kMetaPassDefine = "VORLA_META_PASS";
constexpr const char* kDirectionalLightmapKeyword = "DIRLIGHTMAP_COMBINED";
constexpr const char* kPointLightKeyword = "POINT";
constexpr const char* kSpotLightKeyword = "SPOT";
constexpr const char* kShadowCasterDefine = "VORLA_SHADOW_CASTER";
constexpr const char* kShadowsScreenKeyword = "SHADOWS_SCREEN";
constexpr const char* kShadowsDepthKeyword = "SHADOWS_DEPTH";
constexpr const char* kShadowsCubeKeyword = "SHADOWS_CUBE";
// The built data renders in gamma colour space, where the linear ambient
// probe is brought back through the linear-to-gamma curve.
constexpr const char* kGammaColorSpaceDefine = "VORLA_COLORSPACE_GAMMA";
// The graphics settings' light-halo and lens-flare shader settings.
constexpr int kLightHaloSetting = 6;
constexpr int kLensFlareSetting = 7;
// The graphics settings' depth-normals and motion-vector shader settings.
constexpr int kDepthNormalsSetting = 4;
constexpr int kDeferredShadingSetting = 0;
constexpr int kDeferredReflectionsSetting = 1;
constexpr int kPrePassLightingSetting = 2;
constexpr int kMotionVectorsSetting = 5;
constexpr int kScreenSpaceShadowsSetting = 3;

// The built-in shaders: (local identifier, resource name, parsed name, program source).
struct BuiltinShader
{
    int64_t localIdentifier;
    const char* resourceName;
    const char* shaderName;
    const char* source;
    Shader* shader;
};
BuiltinShader s_BuiltinShaders[] = {
    {17, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader", "Internal-ErrorShader.glsl", nullptr},
    {68, "Internal-Clear.shader", "Hidden/Internal-Clear", "Internal-Clear.glsl", nullptr},
    {kUnlitColorIdentifier, "Unlit-Color.shader", "Unlit/Color", "Unlit-Color.glsl", nullptr},
    {kUnlitTextureIdentifier, "Unlit-Texture.shader", "Unlit/Texture", "Unlit-Texture.glsl", nullptr},
    {kBlitCopyIdentifier, "Internal-BlitCopy.shader", "Hidden/BlitCopy", "Internal-BlitCopy.glsl", nullptr},
    {kGUITextureIdentifier, "Internal-GUITexture.shader", "Hidden/Internal-GUITexture", "Internal-GUITexture.glsl",
     nullptr},
    {kGUITextureClipIdentifier, "Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip",
     "Internal-GUITextureClip.glsl", nullptr},
    {kGUITextureClipTextIdentifier, "Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText",
     "Internal-GUITextureClipText.glsl", nullptr},
    {kGUIRoundedRectIdentifier, "Internal-GUIRoundedRect.shader", "Hidden/Internal-GUIRoundedRect",
     "Internal-GUIRoundedRect.glsl", nullptr},
    {kStandardIdentifier, "Standard.shader", "Standard", "Standard.glsl", nullptr},
    {kHaloIdentifier, "Internal-Halo.shader", "Hidden/Internal-Halo", "Internal-Halo.glsl", nullptr},
    {kFlareIdentifier, "Internal-Flare.shader", "Hidden/Internal-Flare", "Internal-Flare.glsl", nullptr},
    {kDepthNormalsIdentifier, "Internal-DepthNormalsTexture.shader", "Hidden/Internal-DepthNormalsTexture",
     "Internal-DepthNormalsTexture.glsl", nullptr},
    {kCombineDepthNormalsIdentifier, "Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals",
     "Internal-CombineDepthNormals.glsl", nullptr},
    {kMotionVectorsIdentifier, "Internal-MotionVectors.shader", "Hidden/Internal-MotionVectors", kMotionVectorsSource,
     nullptr},
    {10790, "Internal-BlitTexArraySlice.shader", "Hidden/VR/BlitTexArraySlice", "Internal-BlitTexArraySlice.glsl",
     nullptr},
    {10791, "Internal-BlitCopyDepth.shader", "Hidden/BlitCopyDepth", "Internal-BlitCopyDepth.glsl", nullptr},
    {10792, "Internal-ConvertTexture.shader", "Hidden/ConvertTexture", "Internal-BlitCopy.glsl", nullptr},
    {10793, "Internal-BlitToDepth.shader", "Hidden/BlitToDepth", "Internal-BlitToDepth.glsl", nullptr},
    {10794, "Internal-BlitToDepth_MSAA.shader", "Hidden/BlitToDepth_MSAA", "Internal-BlitToDepth.glsl", nullptr},
    {10795, "Internal-BlitTexArraySliceToDepth.shader", "Hidden/VR/BlitTexArraySliceToDepth",
     "Internal-BlitTexArraySlice.glsl", nullptr},
    {10796, "Internal-BlitTexArraySliceToDepth_MSAA.shader", "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
     "Internal-BlitTexArraySlice.glsl", nullptr},
    {kDeferredShadingIdentifier, "Internal-DeferredShading.shader", "Hidden/Internal-DeferredShading",
     "Internal-DeferredShading.glsl", nullptr},
    {kStencilWriteIdentifier, "Internal-StencilWrite.shader", "Hidden/Internal-StencilWrite",
     "Internal-StencilWrite.glsl", nullptr},
    {kDeferredReflectionsIdentifier, "Internal-DeferredReflections.shader", "Hidden/Internal-DeferredReflections",
     "Internal-DeferredReflections.glsl", nullptr},
    {kPrePassLightingIdentifier, "Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting",
     "Internal-PrePassLighting.glsl", nullptr},
    {kSkyboxSixFacesIdentifier, "Skybox-SixFaces.shader", "Skybox/SixFaces", "Skybox-SixFaces.glsl", nullptr},
    {kSkyboxGradientIdentifier, "Skybox-Gradient.shader", "Skybox/Gradient", "Skybox-Gradient.glsl", nullptr},
    {kFirstCubeFaceIdentifier, "Internal-CubeBlend.shader", "Hidden/CubeBlend", "Internal-CubeBlend.glsl", nullptr},
    {kFirstCubeFaceIdentifier + 1, "Internal-CubeBlur.shader", "Hidden/CubeBlur", "Internal-CubeBlur.glsl", nullptr},
    {kLastCubeFaceIdentifier, "Internal-CubeCopy.shader", "Hidden/CubeCopy", "Internal-CubeCopy.glsl", nullptr},
    {kProjectedColorIdentifier, "Internal-ProjectedColor.shader", "Hidden/Internal-ProjectedColor",
     "Internal-ProjectedColor.glsl", nullptr},
    {kScreenSpaceShadowsIdentifier, "Internal-ScreenSpaceShadows.shader", "Hidden/Internal-ScreenSpaceShadows",
     "Internal-ScreenSpaceShadows.glsl", nullptr},
    {kGIDebugTextureUVIdentifier, "Internal-GIDebugTextureUV.shader", "Hidden/GIDebug/TextureUV",
     "Internal-GIDebugTextureUV.glsl", nullptr},
    {kGIDebugUV1sAsPositionsIdentifier, "Internal-GIDebugUV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions",
     "Internal-GIDebugUV1sAsPositions.glsl", nullptr},
};
// The UI, legacy-text and rich-text shaders, made from their definitions.
std::vector<BuiltinShader> s_UIShaders;

// Every built-in shader, the UI ones last.
std::vector<const BuiltinShader*> AllBuiltinShaders()
{
    std::vector<const BuiltinShader*> all;
    for (const BuiltinShader& builtin : s_BuiltinShaders)
        all.push_back(&builtin);
    for (const BuiltinShader& builtin : s_UIShaders)
        all.push_back(&builtin);
    return all;
}

// A texture property (2D unless told) with its default built-in texture.
void AddTextureProperty(Lumaq::SerializedShader& parsed, const char* name, const char* description,
                        const char* defaultName, TextureDimension dimension = kTexDim2D)
{
    Lumaq::SerializedProperty texture;
    texture.m_Name = name;
    texture.m_Description = description;
    texture.m_Type = 4;
    texture.m_DefTexture.m_DefaultName = defaultName;
    texture.m_DefTexture.m_TexDim = dimension;
    parsed.m_PropInfo.m_Props.push_back(texture);
}

// The light shaders' shadow map: a directional light's screen-space mask or
// a spot light's map (2D), or a point light's cube.
void AddShadowMapProperty(Lumaq::SerializedShader& parsed)
{
    AddTextureProperty(parsed, "_ShadowMapTexture", "Shadow map", "white", kTexDimAny);
}

// Colour added to the target (one, one), its alpha kept.
void SetAdditiveBlend(Lumaq::SerializedPass& pass)
{
    pass.m_State.rtBlend[0].srcBlend.val = 1.0f;
    pass.m_State.rtBlend[0].destBlend.val = 1.0f;
    pass.m_State.rtBlend[0].srcBlendAlpha.val = 0.0f;
    pass.m_State.rtBlend[0].destBlendAlpha.val = 1.0f;
}

// A pass drawn over whatever is there: blended by alpha, without depth and
// from both sides (the GUI texture and the GI debug views).
Lumaq::SerializedPass AlphaOverlayPass()
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.rtBlend[0].srcBlend.val = 5.0f;
    pass.m_State.rtBlend[0].destBlend.val = 10.0f;
    pass.m_State.rtBlend[0].srcBlendAlpha.val = 5.0f;
    pass.m_State.rtBlend[0].destBlendAlpha.val = 10.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    return pass;
}

// The GUI texture shader: "_MainTex" (white) over whatever is drawn.
void MakeGUITexture(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    sub.m_Passes.push_back(AlphaOverlayPass());
}

// A plain cube seen from a corner: a lighter top face and two side faces,
// on a transparent ground.
Texture2D* MakeSplashLogoTexture()
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName(kSplashLogoName);
    const int n = kSplashLogoSize;
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    pixels.resize_initialized(size_t(n) * n, ColorRGBA32(0, 0, 0, 0));
    const float c = n / 2.0f, r = n * 0.45f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Centred, y up; the hexagon's corners at (0, +-r) and (+-r cos 30, +-r / 2).
            const float px = (x + 0.5f - c) / (r * 0.8660254f), py = (y + 0.5f - c) / r;
            const float ax = std::fabs(px);
            if (ax > 1.0f || std::fabs(py) > 1.0f - ax * 0.5f)
                continue;
            // The top face lies above the two edges from the centre to the upper corners.
            const uint8_t grey = py >= 0.5f * ax ? 255 : px < 0.0f ? 200 : 150;
            pixels[size_t(y) * n + x] = ColorRGBA32(grey, grey, grey, 255);
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    return texture;
}

// White, with alpha falling from 1 at the centre to 0 at the rim as (1 - r^2)^2.
Texture2D* MakeSoftDiscTexture()
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName(kSoftDiscName);
    const int n = kSoftDiscSize;
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    pixels.resize_initialized(size_t(n) * n, ColorRGBA32(255, 255, 255, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float dx = (x + 0.5f) / (n * 0.5f) - 1.0f, dy = (y + 0.5f) / (n * 0.5f) - 1.0f;
            const float falloff = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            pixels[size_t(y) * n + x].a = uint8_t(falloff * falloff * 255.0f + 0.5f);
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    return texture;
}

// The built-in game skin's images, at the built-in resources' identifiers:
// a fill inside a one-texel edge (two for windows), on a transparent corner
// texel so that nine-slice borders show the edge.
struct GameSkinImage
{
    int64_t localIdentifier;
    const char* name;
    int size;
    ColorRGBA32 fill;
    ColorRGBA32 edge;
    int edgeWidth;
};
const GameSkinImage kGameSkinImages[] = {
    {11001, "GameSkin/box.png", 12, {60, 60, 60, 200}, {30, 30, 30, 255}, 1},
    {11002, "GameSkin/button active.png", 12, {40, 40, 40, 255}, {90, 90, 90, 255}, 1},
    {11003, "GameSkin/button hover.png", 12, {110, 110, 110, 255}, {30, 30, 30, 255}, 1},
    {11004, "GameSkin/button on hover.png", 12, {80, 110, 150, 255}, {30, 30, 30, 255}, 1},
    {11005, "GameSkin/button on.png", 12, {60, 90, 130, 255}, {30, 30, 30, 255}, 1},
    {11006, "GameSkin/button.png", 12, {90, 90, 90, 255}, {30, 30, 30, 255}, 1},
    {11007, "GameSkin/horizontal scrollbar thumb.png", 8, {120, 120, 120, 255}, {40, 40, 40, 255}, 1},
    {11008, "GameSkin/horizontal scrollbar.png", 8, {40, 40, 40, 160}, {20, 20, 20, 255}, 1},
    {11009, "GameSkin/horizontalslider.png", 8, {30, 30, 30, 200}, {20, 20, 20, 255}, 1},
    {11010, "GameSkin/slider thumb active.png", 10, {200, 200, 200, 255}, {40, 40, 40, 255}, 1},
    {11011, "GameSkin/slider thumb.png", 10, {160, 160, 160, 255}, {40, 40, 40, 255}, 1},
    {11012, "GameSkin/slidert humb hover.png", 10, {180, 180, 180, 255}, {40, 40, 40, 255}, 1},
    {11013, "GameSkin/toggle active.png", 12, {40, 40, 40, 255}, {90, 90, 90, 255}, 1},
    {11014, "GameSkin/toggle hover.png", 12, {110, 110, 110, 255}, {30, 30, 30, 255}, 1},
    {11015, "GameSkin/toggle on hover.png", 12, {190, 200, 120, 255}, {30, 30, 30, 255}, 1},
    {11016, "GameSkin/toggle on.png", 12, {170, 180, 100, 255}, {30, 30, 30, 255}, 1},
    {11017, "GameSkin/toggle on active.png", 12, {120, 130, 70, 255}, {30, 30, 30, 255}, 1},
    {11018, "GameSkin/toggle.png", 12, {90, 90, 90, 255}, {30, 30, 30, 255}, 1},
    {11019, "GameSkin/vertical scrollbar thumb.png", 8, {120, 120, 120, 255}, {40, 40, 40, 255}, 1},
    {11020, "GameSkin/vertical scrollbar.png", 8, {40, 40, 40, 160}, {20, 20, 20, 255}, 1},
    {11021, "GameSkin/verticalslider.png", 8, {30, 30, 30, 200}, {20, 20, 20, 255}, 1},
    {11022, "GameSkin/window on.png", 32, {70, 70, 80, 240}, {150, 150, 170, 255}, 2},
    {11023, "GameSkin/window.png", 32, {60, 60, 60, 230}, {20, 20, 20, 255}, 2},
    {11024, "GameSkin/textfield.png", 12, {20, 20, 20, 255}, {70, 70, 70, 255}, 1},
    {11025, "GameSkin/textfield on.png", 12, {20, 20, 20, 255}, {130, 150, 190, 255}, 1},
    {11026, "GameSkin/textfield hover.png", 12, {30, 30, 30, 255}, {100, 100, 100, 255}, 1},
};

// The corner texels stay transparent so that edges look rounded by one texel.
Texture2D* MakeGameSkinTexture(const GameSkinImage& image)
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName(image.name);
    const int n = image.size;
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    // GUI images face the screen: no anisotropic taps, which the forced
    // quality level would otherwise add and which blur them at 1:1.
    texture->GetSettings().m_Aniso = 0;
    dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
    pixels.resize_initialized(size_t(n) * n, image.fill);
    const int e = image.edgeWidth;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const bool edgeX = x < e || x >= n - e, edgeY = y < e || y >= n - e;
            ColorRGBA32& p = pixels[size_t(y) * n + x];
            if ((x == 0 || x == n - 1) && (y == 0 || y == n - 1))
                p = ColorRGBA32(0, 0, 0, 0);
            else if (edgeX || edgeY)
                p = image.edge;
        }
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    return texture;
}

// The unlit colour shader: "_Color" (white), and a full-screen-triangle
// variant under its keyword for draws without a mesh.
void MakeUnlitColor(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(color);
    sub.m_Passes.push_back(shaderwriter::GlslPass("", {0, 1}, shaderwriter::kGLESProgramTypes));
}

// The unlit texture shader: "_MainTex" (white) as it is.
void MakeUnlitTexture(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    sub.m_Passes.push_back(shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes));
}

// A colour (type 0), vector (1) or float (2) property with its default.
void AddValueProperty(Lumaq::SerializedShader& parsed, const char* name, int type, float x, float y = 0,
                      float z = 0, float w = 0)
{
    Lumaq::SerializedProperty property;
    property.m_Name = name;
    property.m_Description = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    parsed.m_PropInfo.m_Props.push_back(property);
}

// The GI debug views draw over the finished frame.
void MakeGIDebugTextureUV(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    AddValueProperty(parsed, "_StaticUV1", 2, 0);
    AddValueProperty(parsed, "_Decode_HDR", 1, -1, 1, 0, 0);
    AddValueProperty(parsed, "_ConvertToLinearSpace", 2, 0);
    sub.m_Passes.push_back(AlphaOverlayPass());
}

void MakeGIDebugUV1sAsPositions(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddValueProperty(parsed, "_Color", 0, 1, 1, 1, 1);
    AddValueProperty(parsed, "_StaticUV1", 2, 0);
    sub.m_Passes.push_back(AlphaOverlayPass());
}

// A projector's colour: "_Color" (white) over what it touches, no depth written.
void MakeProjectedColor(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(color);
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zWrite.val = 0;
    sub.m_Passes.push_back(pass);
}

// The copy of blits: "_MainTex" (white) tinted by "_Color" (white), drawn
// without depth writes.
void MakeBlitCopy(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    Lumaq::SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Tint";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(color);
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zWrite.val = 0;
    sub.m_Passes.push_back(pass);
}

// A cube face quad: drawn over everything from both sides, without depth.
void MakeCubeFacePass(Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    sub.m_Passes.push_back(pass);
}

// The other copy modes: "_MainTex" (white) drawn over everything from both
// sides, into colour, or into depth alone.
void MakeCopyMode(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub, bool toDepth)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = toDepth ? 1.0f : 0.0f;
    pass.m_State.culling.val = 0.0f;
    if (toDepth)
        pass.m_State.rtBlend[0].colMask.val = 0.0f;
    sub.m_Passes.push_back(pass);
}

void SetLightMode(Lumaq::SerializedPass& pass, const char* mode)
{
    const ShaderTagID value = shadertag::GetShaderTagID(core::string(mode));
    pass.m_State.m_Tags.tags[shadertag::kLightMode] = value;
    pass.m_Tags.tags[shadertag::kLightMode] = value;
}

// What replacement rendering by "RenderType" matches the sub-shader with.
void SetOpaqueRenderType(Lumaq::SerializedSubShader& sub)
{
    sub.m_Tags.tags[shadertag::kRenderType] = shadertag::GetShaderTagID(core::string("Opaque"));
}

// An object's motion: a "MOTIONVECTORS" pass tested against the scene's depth, writing none.
Lumaq::SerializedPass MotionVectorObjectPass(uint32_t blobIndex)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("MOTIONVECTORS", {blobIndex}, shaderwriter::kGLESProgramTypes);
    SetLightMode(pass, "MOTIONVECTORS");
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

// The motion-vector setting's shader: the object pass, then the camera's
// motion over the whole screen into a target sharing the scene's depth
// and, with depth copied, into one with its own.
void MakeMotionVectors(Lumaq::SerializedSubShader& sub)
{
    sub.m_Passes.push_back(MotionVectorObjectPass(0));
    for (uint32_t blob : {1u, 2u})
    {
        Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {blob}, shaderwriter::kGLESProgramTypes);
        pass.m_State.zTest.val = 8.0f;
        pass.m_State.zWrite.val = blob == 2 ? 1.0f : 0.0f;
        pass.m_State.culling.val = 0.0f;
        sub.m_Passes.push_back(pass);
    }
}

// The default diffuse surface "_Color" (white) and "_EmissionColor" (black),
// an opaque render type: a "FORWARDBASE" pass (with and without vertex
// lights, lightmapped with and without the lightmap's direction, with the
// realtime lightmap likewise and with the shadow mask), an
// additive "FORWARDADD" pass (directional and other lights, point lights,
// spot lights), both depth-tested and drawn from both sides, and a
// "SHADOWCASTER" pass writing depth alone, the "MOTIONVECTORS" pass and the
// "META" pass drawing albedo or emission flat into a GI system's texture
// space, over everything and from both sides (charts may be mirrored).
void MakeStandard(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Description = "Color";
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(color);
    Lumaq::SerializedProperty emission;
    emission.m_Name = "_EmissionColor";
    emission.m_Description = "Emission";
    emission.m_DefValue[3] = 1.0f;
    parsed.m_PropInfo.m_Props.push_back(emission);
    Lumaq::SerializedPass base =
        shaderwriter::GlslPass("FORWARD", {0, 1, 12, 13, 14, 15, 20, 21, 22}, shaderwriter::kGLESProgramTypes);
    SetLightMode(base, "FORWARDBASE");
    base.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(base);
    Lumaq::SerializedPass add =
        shaderwriter::GlslPass("FORWARD_DELTA", {2, 3, 4, 16, 17, 18}, shaderwriter::kGLESProgramTypes);
    SetLightMode(add, "FORWARDADD");
    add.m_State.zTest.val = 4.0f;
    add.m_State.zWrite.val = 0.0f;
    SetAdditiveBlend(add);
    sub.m_Passes.push_back(add);
    Lumaq::SerializedPass caster = shaderwriter::GlslPass("SHADOWCASTER", {5}, shaderwriter::kGLESProgramTypes);
    SetLightMode(caster, "SHADOWCASTER");
    caster.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(caster);
    // The G-buffer pass writes four targets: OpenGL ES 3 only.
    Lumaq::SerializedPass deferred = shaderwriter::GlslPass("DEFERRED", {6, 7});
    SetLightMode(deferred, "DEFERRED");
    deferred.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(deferred);
    sub.m_Passes.push_back(MotionVectorObjectPass(8));
    Lumaq::SerializedPass prePassBase = shaderwriter::GlslPass("PREPASS", {9});
    SetLightMode(prePassBase, "PREPASSBASE");
    prePassBase.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(prePassBase);
    Lumaq::SerializedPass prePassFinal = shaderwriter::GlslPass("PREPASS_FINAL", {10, 11});
    SetLightMode(prePassFinal, "PREPASSFINAL");
    prePassFinal.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(prePassFinal);
    Lumaq::SerializedPass meta = shaderwriter::GlslPass("META", {19}, shaderwriter::kGLESProgramTypes);
    SetLightMode(meta, "META");
    meta.m_State.zTest.val = 8.0f;
    meta.m_State.zWrite.val = 0.0f;
    meta.m_State.culling.val = 0.0f;
    sub.m_Passes.push_back(meta);
    SetOpaqueRenderType(sub);
}

// The depth-normals texture of opaque objects, depth-tested.
void MakeDepthNormals(Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 4.0f;
    sub.m_Passes.push_back(pass);
    SetOpaqueRenderType(sub);
}

// The combine of depth and G-buffer normals: a full-screen pass without depth.
void MakeCombineDepthNormals(Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    sub.m_Passes.push_back(pass);
}

// A float property with its default.
void AddFloatProperty(Lumaq::SerializedShader& parsed, const char* name, float value)
{
    Lumaq::SerializedProperty property;
    property.m_Name = name;
    property.m_Description = name;
    property.m_DefValue[0] = value;
    parsed.m_PropInfo.m_Props.push_back(property);
}

// Deferred shading: pass 0 one light, blended by "_SrcBlend"/"_DstBlend",
// without depth writes (the loop sets its depth, stencil and culling);
// pass 1 the final composition, over drawn pixels only (stencil bit 7 as
// "_StencilNonBackground"), without depth.
void MakeDeferredShading(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddFloatProperty(parsed, "_SrcBlend", 1.0f);
    AddFloatProperty(parsed, "_DstBlend", 1.0f);
    AddTextureProperty(parsed, "_LightTexture0", "Cookie", "white");
    AddTextureProperty(parsed, "_LightTextureB0", "Attenuation", "white");
    AddShadowMapProperty(parsed);
    Lumaq::SerializedPass light = shaderwriter::GlslPass("LIGHT", {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12});
    light.m_State.rtBlend[0].srcBlend.name.Init("_SrcBlend");
    light.m_State.rtBlend[0].destBlend.name.Init("_DstBlend");
    light.m_State.rtBlend[0].srcBlendAlpha.name.Init("_SrcBlend");
    light.m_State.rtBlend[0].destBlendAlpha.name.Init("_DstBlend");
    light.m_State.zWrite.val = 0.0f;
    sub.m_Passes.push_back(light);
    Lumaq::SerializedPass final = shaderwriter::GlslPass("FINAL", {6}, shaderwriter::kGLESProgramTypes);
    final.m_State.zTest.val = 8.0f;
    final.m_State.zWrite.val = 0.0f;
    final.m_State.stencilRef.name.Init("_StencilNonBackground");
    final.m_State.stencilReadMask.val = 128;
    final.m_State.stencilOp.comp.val = 3;
    final.m_State.stencilOpFront.comp.val = 3;
    final.m_State.stencilOpBack.comp.val = 3;
    sub.m_Passes.push_back(final);
}

// Light pre-pass lighting without depth writes (the loop sets depth,
// stencil and culling): pass 0 multiplies exp2(-light) into the buffer
// outside HDR, pass 1 adds the light in HDR; each by light type, plain and
// shadowed.
void MakePrePassLighting(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_LightTexture0", "Cookie", "white");
    AddShadowMapProperty(parsed);
    for (uint32_t i = 0; i < 2; ++i)
    {
        Lumaq::SerializedPass light =
            shaderwriter::GlslPass(i == 0 ? "LIGHT" : "LIGHT_HDR",
                                   {3 * i, 3 * i + 1, 3 * i + 2, 6 + 3 * i, 7 + 3 * i, 8 + 3 * i});
        if (i == 0)
        {
            // Destination colour, zero.
            light.m_State.rtBlend[0].srcBlend.val = light.m_State.rtBlend[0].srcBlendAlpha.val = 2.0f;
            light.m_State.rtBlend[0].destBlend.val = light.m_State.rtBlend[0].destBlendAlpha.val = 0.0f;
        }
        else
            SetAdditiveBlend(light);
        light.m_State.zWrite.val = 0.0f;
        sub.m_Passes.push_back(light);
    }
}

// Deferred reflections: pass 0 one reflection into the reflections target,
// pass 1 that target into the emission buffer (outside and in HDR), both
// blended by "_SrcBlend"/"_DstBlend" without depth writes (the loop sets
// depth, stencil and culling).
void MakeDeferredReflections(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddFloatProperty(parsed, "_SrcBlend", 1.0f);
    AddFloatProperty(parsed, "_DstBlend", 0.0f);
    for (uint32_t i = 0; i < 2; ++i)
    {
        Lumaq::SerializedPass pass =
            i == 0 ? shaderwriter::GlslPass("REFLECTION", {0}) : shaderwriter::GlslPass("EMISSION", {1, 2});
        pass.m_State.rtBlend[0].srcBlend.name.Init("_SrcBlend");
        pass.m_State.rtBlend[0].destBlend.name.Init("_DstBlend");
        pass.m_State.rtBlend[0].srcBlendAlpha.name.Init("_SrcBlend");
        pass.m_State.rtBlend[0].destBlendAlpha.name.Init("_DstBlend");
        pass.m_State.zWrite.val = 0.0f;
        if (i == 1)
            pass.m_State.zTest.val = 8.0f;
        sub.m_Passes.push_back(pass);
    }
}

// Halos: added over the scene without depth writes, from both sides.
void MakeHalo(Lumaq::SerializedSubShader& sub)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.zWrite.val = 0.0f;
    SetAdditiveBlend(pass);
    sub.m_Passes.push_back(pass);
}

// A colour property with its default.
void AddColorProperty(Lumaq::SerializedShader& parsed, const char* name, const ColorRGBAf& value)
{
    Lumaq::SerializedProperty color;
    color.m_Name = name;
    color.m_Description = name;
    color.m_DefValue[0] = value.r;
    color.m_DefValue[1] = value.g;
    color.m_DefValue[2] = value.b;
    color.m_DefValue[3] = value.a;
    parsed.m_PropInfo.m_Props.push_back(color);
}

// The GUI shaders that fade by the clip texture: drawn over what is there,
// tinted by "_Color" on top of the vertex colour.
void MakeGUIClipped(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_MainTex", "Texture", "white");
    AddColorProperty(parsed, "_Color", ColorRGBAf(1, 1, 1, 1));
    sub.m_Passes.push_back(AlphaOverlayPass());
}

// Skies are drawn behind everything already drawn, without depth writes and
// from inside their meshes.
Lumaq::SerializedPass SkyPass(uint32_t blobIndex)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {blobIndex}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    return pass;
}

// Six faces: pass i draws face i (+z, -z, +x, -x, +y, -y) with its texture (grey), tinted by "_Tint" (white).
void MakeSkyboxSixFaces(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    for (const char* name : {"_PosZTex", "_NegZTex", "_PosXTex", "_NegXTex", "_PosYTex", "_NegYTex"})
        AddTextureProperty(parsed, name, name, "grey");
    AddColorProperty(parsed, "_Tint", ColorRGBAf(1, 1, 1, 1));
    for (uint32_t face = 0; face < 6; ++face)
        sub.m_Passes.push_back(SkyPass(face));
}

// The gradient sky: zenith, horizon and ground colours and the sun's disc.
void MakeSkyboxGradient(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddColorProperty(parsed, "_SkyColor", ColorRGBAf(0.25f, 0.45f, 0.8f, 1));
    AddColorProperty(parsed, "_HorizonColor", ColorRGBAf(0.75f, 0.8f, 0.85f, 1));
    AddColorProperty(parsed, "_GroundColor", ColorRGBAf(0.3f, 0.28f, 0.25f, 1));
    sub.m_Passes.push_back(SkyPass(0));
}

// Lens flares: their images added over everything, from both sides.
void MakeFlare(Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    AddTextureProperty(parsed, "_FlareTexture", "Flare image", "black");
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes);
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    SetAdditiveBlend(pass);
    sub.m_Passes.push_back(pass);
}

std::string WithDefines(const std::string& code, const std::vector<const char*>& defines)
{
    std::string out = code;
    std::string lines;
    for (const char* define : defines)
        lines += std::string("#define ") + define + " 1\n";
    out.insert(out.find('\n') + 1, lines);
    return out;
}

// The screen-space shadow mask's filters, in sub-shader order: the plain
// hard one first, then those the loops find by their "ShadowmapFilter" tag.
// Sub-shader i's pass uses entries 2i (cascades by split distance) and 2i + 1
// (by split sphere).
struct ScreenSpaceShadowFilter
{
    const char* tag;
    std::vector<const char*> defines;
};
const ScreenSpaceShadowFilter kScreenSpaceShadowFilters[] = {
    {nullptr, {}},
    {"PCF_SOFT", {kPCFSoftDefine}},
    {"PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", {kPCFSoftDefine, kInverseProjectionDefine}},
    {"HardShadow_FORCE_INV_PROJECTION_IN_PS", {kInverseProjectionDefine}},
};

// A full-screen pass without depth, from both sides.
Lumaq::SerializedPass ScreenSpaceShadowPass(uint32_t filter)
{
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {2 * filter, 2 * filter + 1});
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    return pass;
}

// The tagged filters after the plain sub-shader.
void AddScreenSpaceShadowFilters(Lumaq::SerializedShader& parsed)
{
    for (uint32_t i = 1; i < std::size(kScreenSpaceShadowFilters); ++i)
    {
        Lumaq::SerializedSubShader sub;
        sub.m_Passes.push_back(ScreenSpaceShadowPass(i));
        sub.m_Tags.tags[shadertag::GetShaderTagID("ShadowmapFilter")] =
            shadertag::GetShaderTagID(kScreenSpaceShadowFilters[i].tag);
        parsed.m_SubShaders.push_back(sub);
    }
}

std::vector<shaderwriter::ProgramVariant> ScreenSpaceShadowVariants(const std::string& code)
{
    std::vector<shaderwriter::ProgramVariant> variants;
    for (const ScreenSpaceShadowFilter& filter : kScreenSpaceShadowFilters)
    {
        variants.push_back({{}, WithDefines(code, filter.defines)});
        std::vector<const char*> spheres = filter.defines;
        spheres.push_back(kSplitSpheresKeyword);
        variants.push_back({{kSplitSpheresKeyword}, WithDefines(code, spheres)});
    }
    return variants;
}

// Entries 0 and 1 the base pass without and with vertex lights, 2 to 4 the
// add pass: without a light keyword (directional lights, and lights whose
// cookie variant is not built), for point lights and for spot lights; 5 the
// shadow caster; 6 and 7 the G-buffer pass outside and in HDR; 8 the object's
// motion.
std::vector<shaderwriter::ProgramVariant> StandardVariants(const std::string& code, const std::string& deferred,
                                                           const std::string& motion)
{
    return {{{}, WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine})},
            {{kVertexLightKeyword},
             WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine, kVertexLightKeyword})},
            {{}, code},
            {{kPointLightKeyword}, WithDefines(code, {kPointLightKeyword})},
            {{kSpotLightKeyword}, WithDefines(code, {kSpotLightKeyword})},
            {{}, WithDefines(code, {kShadowCasterDefine})},
            {{}, deferred},
            {{kHDRKeyword}, WithDefines(deferred, {kHDRKeyword})},
            {{}, WithDefines(motion, {kObjectMotionDefine})}};
}

// Entries 14 and 15 the base pass receiving the screen-space shadow mask,
// without and with vertex lights; 16 the add pass of a directional light with
// the mask, 17 of a spot light with its shadow map, 18 of a point light with
// its cube map.
void AddStandardShadowVariants(const std::string& code, std::vector<shaderwriter::ProgramVariant>& variants)
{
    variants.push_back({{kShadowsScreenKeyword},
                        WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine, kShadowsScreenKeyword})});
    variants.push_back({{kVertexLightKeyword, kShadowsScreenKeyword},
                        WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine, kVertexLightKeyword,
                                           kShadowsScreenKeyword})});
    variants.push_back({{kShadowsScreenKeyword}, WithDefines(code, {kShadowsScreenKeyword})});
    variants.push_back(
        {{kSpotLightKeyword, kShadowsDepthKeyword}, WithDefines(code, {kSpotLightKeyword, kShadowsDepthKeyword})});
    variants.push_back(
        {{kPointLightKeyword, kShadowsCubeKeyword}, WithDefines(code, {kPointLightKeyword, kShadowsCubeKeyword})});
}

// Entries 0 to 2 the light pass for directional (and other) lights, point
// and spot lights, 3 to 5 the same in HDR, 6 the final pass.
std::vector<shaderwriter::ProgramVariant> DeferredShadingVariants(const std::string& code)
{
    std::vector<shaderwriter::ProgramVariant> variants;
    for (const bool hdr : {false, true})
        for (const char* light : {static_cast<const char*>(nullptr), kPointLightKeyword, kSpotLightKeyword})
        {
            std::vector<std::string> keywords;
            std::vector<const char*> defines = {kLightPassDefine};
            if (hdr)
            {
                keywords.push_back(kHDRKeyword);
                defines.push_back(kHDRKeyword);
            }
            if (light != nullptr)
            {
                keywords.push_back(light);
                defines.push_back(light);
            }
            variants.push_back({keywords, WithDefines(code, defines)});
        }
    variants.push_back({{}, code});
    return variants;
}

// A shadowed light of the light-buffer shaders: its light keyword (none for
// directional lights) and its shadow keyword.
struct ShadowedLight
{
    const char* light;
    const char* shadows;
};
constexpr ShadowedLight kScreenShadowedLight = {nullptr, kShadowsScreenKeyword};
constexpr ShadowedLight kSpotShadowedLight = {kSpotLightKeyword, kShadowsDepthKeyword};
constexpr ShadowedLight kPointShadowedLight = {kPointLightKeyword, kShadowsCubeKeyword};

// The light pass of one shadowed light, outside or in HDR.
shaderwriter::ProgramVariant ShadowedLightVariant(const std::string& code, bool hdr, const ShadowedLight& light)
{
    std::vector<std::string> keywords;
    std::vector<const char*> defines = {kLightPassDefine};
    for (const char* keyword : {hdr ? kHDRKeyword : nullptr, light.light, light.shadows})
        if (keyword != nullptr)
        {
            keywords.push_back(keyword);
            defines.push_back(keyword);
        }
    return {keywords, WithDefines(code, defines)};
}

std::vector<shaderwriter::ProgramVariant> MotionVectorVariants(const std::string& code)
{
    return {{{}, WithDefines(code, {kObjectMotionDefine})}, {{}, code}, {{}, WithDefines(code, {kCopyDepthDefine})}};
}

std::vector<shaderwriter::ProgramVariant> UnlitColorVariants(const std::string& code)
{
    std::string fullScreen = code;
    fullScreen.insert(fullScreen.find('\n') + 1, std::string("#define ") + kUnlitColorFullScreenKeyword + " 1\n");
    return {{{}, code}, {{kUnlitColorFullScreenKeyword}, fullScreen}};
}

// Clear pass i writes colour when bit 0 is set, depth for bit 1, stencil for bit 2.
void MakeClearPasses(Lumaq::SerializedSubShader& sub)
{
    for (int i = 0; i < 8; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Clear%d", i);
        Lumaq::SerializedPass pass = shaderwriter::GlslPass(name, {0}, shaderwriter::kGLESProgramTypes);
        pass.m_State.rtBlend[0].colMask.val = (i & 1) != 0 ? 15.0f : 0.0f;
        pass.m_State.zWrite.val = (i & 2) != 0 ? 1.0f : 0.0f;
        if ((i & 4) != 0)
        {
            pass.m_State.stencilOp.pass.val = 2;
            pass.m_State.stencilRef.name.Init("_ClearStencil");
        }
        sub.m_Passes.push_back(pass);
    }
}

// Metal twins (--metal): the project lists Metal first, and each shader
// whose source has a Metal one beside it stores the Metal platform too.
bool s_MetalTwin = false;
// Multisampled twins (--msaa): the level the player starts in renders with
// four samples, resolved before each frame reaches the screen.
bool s_MSAATwin = false;
// Folders without audio (--without-audio): the stored audio manager has
// "m_DisableAudio" set, so the player starts no audio kit.
bool s_DisableAudio = false;
// Connect test folders (--connect-test CONFIG EVENTS): the connect settings
// are on and in test mode, with these configuration and events URLs.
const char* s_ConnectTestConfigUrl = nullptr;
const char* s_ConnectTestEventUrl = nullptr;
// Performance reporting switched on in the connect settings (a test folder of its own).
bool s_PerformanceReporting = false;
// A timed analytics event tracker in the first scene (--analytics-tracker, with --connect-test).
bool s_AnalyticsTracker = false;

// The defines a variant adds to its source (WithDefines' lines), or false
// when the variant is not the source with defines added.
bool AddedDefines(const std::string& source, const std::string& variant, std::string& defines)
{
    const size_t firstLine = source.find('\n') + 1;
    if (variant.size() < source.size() || variant.compare(0, firstLine, source, 0, firstLine) != 0)
        return false;
    const size_t added = variant.size() - source.size();
    if (variant.compare(firstLine + added, std::string::npos, source, firstLine, std::string::npos) != 0)
        return false;
    defines = variant.substr(firstLine, added);
    return true;
}

// Gives every variant its Metal text and every pass its Metal programs, when
// the Metal source is there and every variant is that source with defines;
// otherwise the shader stays OpenGL ES only.
void AddMetalTwins(const char* glslName, const std::string& code, std::vector<shaderwriter::ProgramVariant>& variants,
                   Lumaq::SerializedShader& parsed)
{
    if (!s_MetalTwin)
        return;
    const std::string metal = shaderwriter::ReadMetalSourceBeside(VORLA_SHADER_SOURCES, glslName);
    if (metal.empty())
        return;
    std::vector<std::string> texts;
    for (const shaderwriter::ProgramVariant& variant : variants)
    {
        std::string defines;
        if (!AddedDefines(code, variant.code, defines))
            return;
        texts.push_back(defines + metal);
    }
    for (size_t i = 0; i < variants.size(); ++i)
        variants[i].metalCode = texts[i];
    for (Lumaq::SerializedSubShader& sub : parsed.m_SubShaders)
        for (Lumaq::SerializedPass& pass : sub.m_Passes)
        {
            std::vector<uint32_t> indices;
            for (const Lumaq::SerializedSubProgram& program : pass.m_Programs[1].m_SubPrograms)
                if (program.m_GpuProgramType == shaderwriter::kGLES3ProgramType &&
                    std::find(indices.begin(), indices.end(), program.m_BlobIndex) == indices.end())
                    indices.push_back(program.m_BlobIndex);
            shaderwriter::AddMetalPrograms(pass, indices, uint32_t(variants.size()));
        }
}

bool MakeBuiltinShaders()
{
    for (BuiltinShader& builtin : s_BuiltinShaders)
    {
        const std::string code = shaderwriter::ReadShaderSource(VORLA_SHADER_SOURCES, builtin.source);
        if (code.empty())
        {
            std::fprintf(stderr, "vorla-databuilder: could not read %s\n", builtin.source);
            return false;
        }
        Shader* shader = New<Shader>();
        shader->NamedObject::SetName(builtin.resourceName);
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = builtin.shaderName;
        Lumaq::SerializedSubShader sub;
        if (builtin.localIdentifier == 68)
            MakeClearPasses(sub);
        else if (builtin.localIdentifier == kUnlitColorIdentifier)
            MakeUnlitColor(parsed, sub);
        else if (builtin.localIdentifier == kBlitCopyIdentifier)
            MakeBlitCopy(parsed, sub);
        else if (builtin.localIdentifier == kUnlitTextureIdentifier)
            MakeUnlitTexture(parsed, sub);
        else if (builtin.localIdentifier == kGUITextureIdentifier)
            MakeGUITexture(parsed, sub);
        else if (builtin.localIdentifier >= kGUITextureClipIdentifier &&
                 builtin.localIdentifier <= kGUIRoundedRectIdentifier)
            MakeGUIClipped(parsed, sub);
        else if (builtin.localIdentifier == kStandardIdentifier)
            MakeStandard(parsed, sub);
        else if (builtin.localIdentifier == kHaloIdentifier)
            MakeHalo(sub);
        else if (builtin.localIdentifier == kFlareIdentifier)
            MakeFlare(parsed, sub);
        else if (builtin.localIdentifier == kDepthNormalsIdentifier)
            MakeDepthNormals(sub);
        else if (builtin.localIdentifier == kCombineDepthNormalsIdentifier)
            MakeCombineDepthNormals(sub);
        else if (builtin.localIdentifier == kMotionVectorsIdentifier)
            MakeMotionVectors(sub);
        else if (builtin.localIdentifier >= kFirstCopyModeIdentifier &&
                 builtin.localIdentifier < kLastCopyModeIdentifier)
            MakeCopyMode(parsed, sub, builtin.localIdentifier >= kFirstToDepthIdentifier);
        else if (builtin.localIdentifier == kDeferredShadingIdentifier)
            MakeDeferredShading(parsed, sub);
        else if (builtin.localIdentifier == kDeferredReflectionsIdentifier)
            MakeDeferredReflections(parsed, sub);
        else if (builtin.localIdentifier == kPrePassLightingIdentifier)
            MakePrePassLighting(parsed, sub);
        else if (builtin.localIdentifier == kSkyboxSixFacesIdentifier)
            MakeSkyboxSixFaces(parsed, sub);
        else if (builtin.localIdentifier == kSkyboxGradientIdentifier)
            MakeSkyboxGradient(parsed, sub);
        else if (builtin.localIdentifier >= kFirstCubeFaceIdentifier &&
                 builtin.localIdentifier <= kLastCubeFaceIdentifier)
            MakeCubeFacePass(sub);
        else if (builtin.localIdentifier == kProjectedColorIdentifier)
            MakeProjectedColor(parsed, sub);
        else if (builtin.localIdentifier == kScreenSpaceShadowsIdentifier)
            sub.m_Passes.push_back(ScreenSpaceShadowPass(0));
        else if (builtin.localIdentifier == kGIDebugTextureUVIdentifier)
            MakeGIDebugTextureUV(parsed, sub);
        else if (builtin.localIdentifier == kGIDebugUV1sAsPositionsIdentifier)
            MakeGIDebugUV1sAsPositions(parsed, sub);
        else
            sub.m_Passes.push_back(shaderwriter::GlslPass("", {0}, shaderwriter::kGLESProgramTypes));
        parsed.m_SubShaders.push_back(sub);
        if (builtin.localIdentifier == kScreenSpaceShadowsIdentifier)
            AddScreenSpaceShadowFilters(parsed);
        std::vector<shaderwriter::ProgramVariant> variants{{{}, code}};
        if (builtin.localIdentifier == kUnlitColorIdentifier)
            variants = UnlitColorVariants(code);
        else if (builtin.localIdentifier == kDeferredShadingIdentifier)
        {
            variants = DeferredShadingVariants(code);
            // Entries 7 and 8: a directional light through its screen-space
            // shadow mask, outside and in HDR; 9 and 10 a spot and a point
            // light with their maps, 11 and 12 the same in HDR.
            for (const bool hdr : {false, true})
                variants.push_back(ShadowedLightVariant(code, hdr, kScreenShadowedLight));
            for (const bool hdr : {false, true})
                for (const ShadowedLight& light : {kSpotShadowedLight, kPointShadowedLight})
                    variants.push_back(ShadowedLightVariant(code, hdr, light));
        }
        else if (builtin.localIdentifier == kPrePassLightingIdentifier)
        {
            variants = DeferredShadingVariants(code);
            variants.pop_back();
            // Entries 6 to 8: shadowed directional, spot and point lights, 9 to 11 the same in HDR.
            for (const bool hdr : {false, true})
                for (const ShadowedLight& light : {kScreenShadowedLight, kSpotShadowedLight, kPointShadowedLight})
                    variants.push_back(ShadowedLightVariant(code, hdr, light));
        }
        else if (builtin.localIdentifier == kSkyboxSixFacesIdentifier)
        {
            variants.clear();
            for (const char* face : kSkyFaceDefines)
                variants.push_back({{}, WithDefines(code, {face})});
        }
        else if (builtin.localIdentifier == kDeferredReflectionsIdentifier)
            variants = {{{}, WithDefines(code, {kReflectionPassDefine})},
                        {{}, code},
                        {{kHDRKeyword}, WithDefines(code, {kHDRKeyword})}};
        else if (builtin.localIdentifier == kStandardIdentifier)
        {
            const std::string deferred =
                shaderwriter::ReadShaderSource(VORLA_SHADER_SOURCES, kStandardDeferredSource);
            if (deferred.empty())
            {
                std::fprintf(stderr, "vorla-databuilder: could not read %s\n", kStandardDeferredSource);
                return false;
            }
            const std::string prePass = shaderwriter::ReadShaderSource(VORLA_SHADER_SOURCES, kStandardPrePassSource);
            if (prePass.empty())
            {
                std::fprintf(stderr, "vorla-databuilder: could not read %s\n", kStandardPrePassSource);
                return false;
            }
            variants = StandardVariants(
                code, deferred,
                shaderwriter::ReadShaderSource(VORLA_SHADER_SOURCES, kMotionVectorsSource));
            variants.push_back({{}, WithDefines(prePass, {kPrePassBaseDefine})});
            variants.push_back({{}, prePass});
            variants.push_back({{kHDRKeyword}, WithDefines(prePass, {kHDRKeyword})});
            // 12 and 13: the lightmapped base pass, non-directional and directional.
            variants.push_back({{kLightmapKeyword},
                                WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine, kLightmapKeyword})});
            variants.push_back({{kLightmapKeyword, kDirectionalLightmapKeyword},
                                WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine, kLightmapKeyword,
                                                   kDirectionalLightmapKeyword})});
            AddStandardShadowVariants(code, variants);
            // 19 the meta pass; 20 to 22 the base pass with the realtime
            // lightmap, without and with its direction, and with the shadow mask.
            variants.push_back({{}, WithDefines(code, {kMetaPassDefine})});
            variants.push_back({{kDynamicLightmapKeyword},
                                WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine,
                                                   kDynamicLightmapKeyword})});
            variants.push_back({{kDynamicLightmapKeyword, kDirectionalLightmapKeyword},
                                WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine,
                                                   kDynamicLightmapKeyword, kDirectionalLightmapKeyword})});
            variants.push_back({{kDynamicLightmapKeyword, kShadowsScreenKeyword},
                                WithDefines(code, {kStandardBasePassDefine, kGammaColorSpaceDefine,
                                                   kDynamicLightmapKeyword, kShadowsScreenKeyword})});
        }
        else if (builtin.localIdentifier == kMotionVectorsIdentifier)
            variants = MotionVectorVariants(code);
        else if (builtin.localIdentifier == kScreenSpaceShadowsIdentifier)
            variants = ScreenSpaceShadowVariants(code);
        else if (builtin.localIdentifier >= kArraySliceToDepthIdentifier &&
                 builtin.localIdentifier < kLastCopyModeIdentifier)
            variants = {{{}, WithDefines(code, {kToDepthDefine})}};
        AddMetalTwins(builtin.source, code, variants, parsed);
        ShaderPlatformBlobs* blobs = shaderwriter::CompressForGLES(variants);
        if (blobs == nullptr)
            return false;
        shader->SetBlobsForWriting(blobs);
        builtin.shader = shader;
    }
    for (const shaderwriter::UIShaderDefinition& definition : shaderwriter::UIShaderDefinitions())
    {
        const std::string code = shaderwriter::ReadShaderSource(VORLA_SHADER_SOURCES, definition.source);
        if (code.empty())
        {
            std::fprintf(stderr, "vorla-databuilder: could not read %s\n", definition.source);
            return false;
        }
        Shader* shader = New<Shader>();
        shader->NamedObject::SetName(definition.resourceName);
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = definition.shaderName;
        Lumaq::SerializedSubShader sub;
        shaderwriter::MakeUIShader(definition, parsed, sub);
        parsed.m_SubShaders.push_back(sub);
        std::vector<shaderwriter::ProgramVariant> variants = shaderwriter::UIShaderProgramVariants(definition, code);
        AddMetalTwins(definition.source, code, variants, parsed);
        ShaderPlatformBlobs* blobs = shaderwriter::CompressForGLES(variants);
        if (blobs == nullptr)
            return false;
        shader->SetBlobsForWriting(blobs);
        s_UIShaders.push_back(
            {definition.localIdentifier, definition.resourceName, definition.shaderName, definition.source, shader});
    }
    return true;
}

// The built-in font "Arial.ttf": a dynamic font over DejaVu Sans at size 16,
// its Alpha8 atlas and its material. The ascent and line spacing come from
// the face when the font loads; the descent is stored from its descender.
constexpr int64_t kFontMaterialIdentifier = 10100;
constexpr int64_t kFontShaderIdentifier = 10101;
constexpr int64_t kFontIdentifier = 10102;
constexpr int64_t kFontTextureIdentifier = 10103;
constexpr const char* kBuiltinFontName = "Arial.ttf";
constexpr const char* kBuiltinFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kBuiltinFontSize = 16;
// The built-in font once made, for the app's texts to refer to.
TextRendering::Font* s_BuiltinFont = nullptr;

bool AddBuiltinFont(SerializedFileWriter& writer)
{
    std::ifstream file(kBuiltinFontFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face) != 0)
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
        std::fprintf(stderr, "vorla-databuilder: could not read %s\n", kBuiltinFontFile);
        return false;
    }
    const float descent = float(face->descender) * float(kBuiltinFontSize) / float(face->units_per_EM);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    Texture2D* texture = New<Texture2D>();
    texture->SetName(kBuiltinFontName);
    if (!texture->InitTexture(256, 256, kTexFormatAlpha8, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return false;
    // The font's own shader when the built-in shaders have it, else the GUI texture shader.
    Shader* shader = nullptr;
    for (const BuiltinShader* builtin : AllBuiltinShaders())
        if (builtin->localIdentifier == kFontShaderIdentifier ||
            (shader == nullptr && builtin->localIdentifier == kGUITextureIdentifier))
            shader = builtin->shader;
    Material* material = New<Material>();
    material->SetName(kBuiltinFontName);
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName("_MainTex")].m_Texture.instanceID =
        texture->GetInstanceID();
    TextRendering::Font* font = New<TextRendering::Font>();
    font->SetName(kBuiltinFontName);
    font->SetFontSize(kBuiltinFontSize);
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetMaterial(PPtr<Material>(material->GetInstanceID()));
    TextRenderingPrivate::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRenderingPrivate::FontImpl::kDynamicFont;
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string("Arial", kMemFont));
    impl.m_Ascent = 0.0f;
    impl.m_Descent = descent;
    AddBuiltinResource(writer, *material, kFontMaterialIdentifier);
    AddBuiltinResource(writer, *font, kFontIdentifier);
    AddBuiltinResource(writer, *texture, kFontTextureIdentifier);
    s_BuiltinFont = font;
    return true;
}

// "Sphere.fbx": a unit-diameter sphere of 24 rings by 48 segments with outward normals and UVs.
Mesh* NewSphereMesh()
{
    constexpr int kRings = 24, kSegments = 48;
    Mesh* mesh = New<Mesh>();
    mesh->SetName("Sphere.fbx");
    std::vector<Vector3f> positions, normals;
    std::vector<float> uv;
    for (int r = 0; r <= kRings; ++r)
    {
        const float theta = 3.1415927f * float(r) / kRings;
        for (int s = 0; s <= kSegments; ++s)
        {
            const float phi = 2.0f * 3.1415927f * float(s) / kSegments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(n * 0.5f);
            uv.push_back(float(s) / kSegments);
            uv.push_back(1.0f - float(r) / kRings);
        }
    }
    std::vector<uint32_t> triangles;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            const uint32_t a = uint32_t(r * (kSegments + 1) + s), b = a + kSegments + 1;
            triangles.insert(triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uv.data(), 2, positions.size());
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
    return mesh;
}

// A closed mesh from positions and outward triangles (the sphere's winding),
// its normals pointing away from the origin.
Mesh* NewLightMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles)
{
    Mesh* mesh = New<Mesh>();
    mesh->SetName(name);
    std::vector<Vector3f> normals;
    for (const Vector3f& p : positions)
        normals.push_back(Magnitude(p) > 0.0f ? Normalize(p) : Vector3f(0, 0, -1));
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles);
    return mesh;
}

// Each triangle turned to face away from the point.
void OrientOutward(const std::vector<Vector3f>& positions, std::vector<uint32_t>& triangles, const Vector3f& inside)
{
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& a = positions[triangles[t]];
        const Vector3f n = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
        if (Dot(n, (a + positions[triangles[t + 1]] + positions[triangles[t + 2]]) / 3.0f - inside) < 0.0f)
            std::swap(triangles[t + 1], triangles[t + 2]);
    }
}

// An icosahedron subdivided `levels` times onto its sphere, scaled so that
// every face lies at least 1 from the origin: it encloses the unit sphere.
Mesh* NewLightSphere(const char* name, int levels)
{
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vector3f> positions = {{-1, g, 0}, {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                                       {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    for (Vector3f& p : positions)
        p = Normalize(p);
    std::vector<uint32_t> triangles = {0, 11, 5, 0, 5, 1,  0, 1, 7,   0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,
                                       11, 10, 2, 10, 7, 6, 7, 1, 8,  3, 9, 4,  3, 4, 2,  3, 2, 6, 3, 6, 8,
                                       3, 8, 9,  4, 9, 5,  2, 4, 11,  6, 2, 10, 8, 6, 7,  9, 8, 1};
    for (int level = 0; level < levels; ++level)
    {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const auto key = std::minmax(a, b);
            auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            positions.push_back(Normalize(positions[a] + positions[b]));
            return middles[key] = uint32_t(positions.size() - 1);
        };
        std::vector<uint32_t> finer;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        triangles.swap(finer);
    }
    OrientOutward(positions, triangles, Vector3f(0, 0, 0));
    float nearest = 1.0f;
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const Vector3f& a = positions[triangles[t]];
        const Vector3f n = Normalize(Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a));
        nearest = std::min(nearest, Dot(n, a));
    }
    for (Vector3f& p : positions)
        p = p / nearest;
    return NewLightMesh(name, positions, triangles);
}

// "pyramid.fbx": the apex at the origin, the base square at z = 1 from -1 to 1.
Mesh* NewLightPyramid()
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
    OrientOutward(positions, triangles, Vector3f(0, 0, 0.75f));
    return NewLightMesh("pyramid.fbx", positions, triangles);
}

// A unit cube centred at the origin.
Mesh* NewCubeMesh()
{
    std::vector<Vector3f> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
    std::vector<uint32_t> triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    OrientOutward(positions, triangles, Vector3f(0, 0, 0));
    return NewLightMesh("Cube.fbx", positions, triangles);
}

bool WriteBuiltinResources(const std::string& data)
{
    SerializedFileWriter writer(true);
    for (const BuiltinShader* builtin : AllBuiltinShaders())
        AddBuiltinResource(writer, *builtin->shader, builtin->localIdentifier);
    Texture2D* logo = MakeSplashLogoTexture();
    if (logo == nullptr)
    {
        std::fprintf(stderr, "vorla-databuilder: could not make the splash logo\n");
        return false;
    }
    Sprite* sprite = New<Sprite>();
    sprite->SetName(kSplashLogoName);
    sprite->Initialize(logo, Rectf(0, 0, kSplashLogoSize, kSplashLogoSize), Vector2f(0.5f, 0.5f), 100, 0,
                       kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), -1, false, nullptr, nullptr, false);
    AddBuiltinResource(writer, *logo, kSplashLogoTextureIdentifier);
    AddBuiltinResource(writer, *sprite, kSplashLogoSpriteIdentifier);
    Texture2D* soft = MakeSoftDiscTexture();
    if (soft == nullptr)
    {
        std::fprintf(stderr, "vorla-databuilder: could not make the soft disc\n");
        return false;
    }
    AddBuiltinResource(writer, *soft, kSoftDiscIdentifier);
    std::map<int64_t, Texture2D*> skinImages;
    for (const GameSkinImage& image : kGameSkinImages)
    {
        Texture2D* texture = MakeGameSkinTexture(image);
        if (texture == nullptr)
        {
            std::fprintf(stderr, "vorla-databuilder: could not make %s\n", image.name);
            return false;
        }
        AddBuiltinResource(writer, *texture, image.localIdentifier);
        skinImages[image.localIdentifier] = texture;
    }
    AddBuiltinResource(writer, *NewSphereMesh(), kSphereMeshIdentifier);
    AddBuiltinResource(writer, *NewLightSphere("icosahedron.fbx", 0), kIcosahedronMeshIdentifier);
    AddBuiltinResource(writer, *NewLightSphere("icosphere.fbx", 2), kIcosphereMeshIdentifier);
    AddBuiltinResource(writer, *NewLightPyramid(), kPyramidMeshIdentifier);
    AddBuiltinResource(writer, *NewCubeMesh(), kCubeMeshIdentifier);
    if (!AddBuiltinFont(writer))
        return false;
    const GameSkin skin = MakeGameSkin(skinImages, s_BuiltinFont);
    if (skin.skin == nullptr)
        return false;
    AddBuiltinResource(writer, *skin.script, kGUISkinScriptIdentifier);
    AddBuiltinResource(writer, *skin.skin, kGameSkinIdentifier);
    return Write(writer, data + "/vorla default resources");
}

// The shader names the player looks up, with their shaders in the built-in resources.
ScriptMapper* MakeScriptMapper(SerializedFileWriter& writer)
{
    ScriptMapper* mapper = New<ScriptMapper>();
    FileIdentifier resources;
    resources.pathName = BuiltinResourceManager::kResourcePath;
    const int32_t fileIndex = writer.AddExternal(resources);
    for (const BuiltinShader* builtin : AllBuiltinShaders())
    {
        mapper->AddShader(builtin->shader, core::string(builtin->shaderName));
        writer.AddExternalReference(builtin->shader->GetInstanceID(), fileIndex, builtin->localIdentifier);
    }
    return mapper;
}

// The player's script manager: the engine's script assemblies, the main one
// (which forwards to its modules) first, then the core module, the canvas
// module, the text module, the immediate-mode GUI module, the animation
// module, the physics module, the social platform's module, the audio
// module, the web-request modules, the connect and analytics modules, the UI
// framework and the rich text above them, and the application's; with
// --analytics-tracker the analytics package's after them.
MonoManager* NewScriptManager()
{
    MonoManager* scripts = New<MonoManager>();
    dynamic_array<core::string> assemblies(kMemTempAlloc);
    for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll",
                             "VorlaEngine.TextRenderingModule.dll", "VorlaEngine.IMGUIModule.dll",
                             "VorlaEngine.AnimationModule.dll",
                             "VorlaEngine.PhysicsModule.dll", "VorlaEngine.GameCenterModule.dll",
                             "VorlaEngine.AudioModule.dll", "VorlaEngine.VorlaWebRequestModule.dll",
                             "VorlaEngine.VorlaWebRequestWWWModule.dll", "VorlaEngine.VorlaConnectModule.dll",
                             "VorlaEngine.VorlaAnalyticsModule.dll",
                             "VorlaEngine.UI.dll",
                             RichTextAssets::kRichTextAssembly,
                             kApplicationAssembly})
        assemblies.push_back(core::string(name));
    // The analytics package's, whose trackers a scene of the folder stores.
    if (s_AnalyticsTracker)
        for (const char* name : {"VorlaEngine.StandardEvents.dll", "VorlaEngine.Analytics.dll"})
            assemblies.push_back(core::string(name));
    scripts->SetAssemblyNames(assemblies);
    return scripts;
}

// The engine's splash holds the first scene back for its logos, so a folder
// shows it only when asked to.
bool WriteGlobalGameManagers(const std::string& data, bool showSplashScreen)
{
    SerializedFileWriter writer(true);
    PlayerSettings* settings = New<PlayerSettings>();
    PlayerSettingsSplashScreen& splash = settings->GetSplashScreenSettings();
    splash.m_ShowVorlaSplashScreen = showSplashScreen;
    // With the engine's logo, fully overlaid.
    splash.m_ReservedFlag = showSplashScreen;
    splash.m_ReservedValue = showSplashScreen ? 1.0f : 0.0f;
    writer.AddObject(*settings, kPlayerSettings + 1);
    writer.AddObject(*New<InputManager>(), kInputManager + 1);
    writer.AddObject(*New<TagManager>(), kTagManager + 1);
    AudioManager* audio = New<AudioManager>();
    audio->SetDisableAudio(s_DisableAudio);
    writer.AddObject(*audio, kAudioManager + 1);
    writer.AddObject(*MakeScriptMapper(writer), kScriptMapper + 1);
    // Every tier renders forward.
    GraphicsSettings* graphics = New<GraphicsSettings>();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        TierGraphicsSettings settings;
        settings.renderingPath = 1;
        // Directional shadows are sampled through the screen-space mask.
        settings.useCascadedShadowMaps = true;
        graphics->SetTierSettings(tier, settings);
    }
    for (const BuiltinShader* builtin : AllBuiltinShaders())
    {
        if (builtin->localIdentifier == kHaloIdentifier)
            graphics->GetBuiltinShaderSettings(kLightHaloSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kFlareIdentifier)
            graphics->GetBuiltinShaderSettings(kLensFlareSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kDepthNormalsIdentifier)
            graphics->GetBuiltinShaderSettings(kDepthNormalsSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kDeferredShadingIdentifier)
            graphics->GetBuiltinShaderSettings(kDeferredShadingSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kDeferredReflectionsIdentifier)
            graphics->GetBuiltinShaderSettings(kDeferredReflectionsSetting).m_ShaderID =
                builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kPrePassLightingIdentifier)
            graphics->GetBuiltinShaderSettings(kPrePassLightingSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kMotionVectorsIdentifier)
            graphics->GetBuiltinShaderSettings(kMotionVectorsSetting).m_ShaderID = builtin->shader->GetInstanceID();
        if (builtin->localIdentifier == kScreenSpaceShadowsIdentifier)
            graphics->GetBuiltinShaderSettings(kScreenSpaceShadowsSetting).m_ShaderID =
                builtin->shader->GetInstanceID();
    }
    writer.AddObject(*graphics, kGraphicsSettings + 1);
    writer.AddObject(*New<TimeManager>(), kTimeManager + 1);
    writer.AddObject(*New<DelayedCallManager>(), kDelayedCallManager + 1);
    writer.AddObject(*New<PhysicsManager>(), kPhysicsManager + 1);

    BuildSettings* build = New<BuildSettings>();
    build->m_Version = VORLA_VERSION_TEXT;
    build->scenes.push_back(core::string("Assets/Scenes/Main.vorla"));
    // The project renders with OpenGL ES 3 where the device has it, else 2;
    // a Metal twin with Metal before both.
    if (s_MetalTwin)
        build->m_GraphicsAPIs.push_back(16);
    build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(8);
    build->hasShadows = true;
    build->hasSoftShadows = true;
    build->hasLocalLightShadows = true;
    writer.AddObject(*build, kBuildSettings + 1);

    // The level the player starts in casts hard and soft shadows, two stable-fit cascades over 40 units.
    QualitySettings* quality = New<QualitySettings>();
    QualitySettings::QualitySetting& level = quality->GetCurrent();
    level.shadows = QualitySettings::kShadowsAll;
    level.shadowResolution = 2;
    level.shadowProjection = 1;
    level.shadowCascades = 2;
    level.shadowDistance = 40.0f;
    if (s_MSAATwin)
        level.antiAliasing = 4;
    writer.AddObject(*quality, kQualitySettings + 1);
    writer.AddObject(*New<RuntimeInitializeOnLoadManager>(), kRuntimeInitializeOnLoadManager + 1);
    writer.AddObject(*New<CloudWebServicesManager>(), kCloudWebServicesManager + 1);
    // The legacy networking's settings as a new project has them: debug level 0, 15 sends a second, no prefabs.
    writer.AddObject(*New<NetworkManager>(), kNetworkManager + 1);
    // The master server's client stores nothing: its record is its class alone.
    writer.AddObject(*New<MasterServerInterface>(), kMasterServerInterface + 1);
    // The cloud services' settings as a new project has them: off, no test
    // values; a connect test folder has them on, in test mode.
    VorlaConnectSettings* connect = New<VorlaConnectSettings>();
    if (s_ConnectTestConfigUrl != nullptr)
    {
        connect->m_Enabled = true;
        connect->m_TestMode = true;
        connect->m_TestConfigUrl = s_ConnectTestConfigUrl;
        connect->m_TestEventUrl = s_ConnectTestEventUrl;
    }
    if (s_PerformanceReporting)
        connect->m_PerformanceReportingSettings.m_Enabled = true;
    writer.AddObject(*connect, kVorlaConnectSettings + 1);
    writer.AddObject(*New<PerformanceReportingManager>(), kPerformanceReportingManager + 1);
    writer.AddObject(*New<VorlaAnalyticsManager>(), kVorlaAnalyticsManager + 1);

    MonoManager* scripts = NewScriptManager();
    const dynamic_array<core::string>& assemblies = scripts->GetAssemblyNames();
    dynamic_array<int32_t> types(kMemTempAlloc);
    types.resize_initialized(assemblies.size(), kEngineAssemblyType);
    scripts->SetAssemblyTypes(types);
    writer.AddObject(*scripts, kMonoManager + 1);
    // The assets loaded by path, listed in the resource manager.
    std::vector<RichTextAssets::BuiltinShaderReference> shaders;
    for (const BuiltinShader* builtin : AllBuiltinShaders())
        shaders.push_back({builtin->shaderName, builtin->shader, builtin->localIdentifier});
    // The text-file test screen's "key,value" lines; its last line ends the
    // text, so no empty line follows it, and one line holds a third part.
    const RichTextAssets::TextResource texts[] = {
        {App::texts::kTxtFileTestResourcePath, "name,Anemometer\nmodel,AN-200\nversion,1.0.3\nunit,m/s,ft/min"},
    };
    if (!RichTextAssets::WriteResources(data, writer, shaders, &s_RichTextResources, texts))
        return false;
    for (const auto& [object, localIdentifier] : s_RichTextResources.objects)
        s_Stored[object->GetInstanceID()] = {core::string(s_RichTextResources.path.c_str()), localIdentifier};
    return Write(writer, data + "/globalgamemanagers");
}

// A coloured quad of two triangles with UVs, at the given x.
Mesh* NewQuadMesh(const char* name, float x, uint8_t compression)
{
    Mesh* mesh = New<Mesh>();
    mesh->SetName(name);
    const Vector3f positions[4] = { Vector3f(x, 0, 0), Vector3f(x + 1, 0, 0), Vector3f(x + 1, 1, 0), Vector3f(x, 1, 0) };
    mesh->SetVertices(positions, 4);
    const float uv[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    mesh->SetUv(0, uv, 2, 4);
    const ColorRGBA32 colours[4] = { ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                     ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 255) };
    mesh->SetColors(colours, 4);
    const uint32_t triangles[6] = { 0, 1, 2, 0, 2, 3 };
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->SetMeshCompression(compression);
    return mesh;
}

namespace
{
// One UI object: a game object with a rect transform under the parent, active.
GameObject* NewUIObject(const char* name, UI::RectTransform* parent, std::vector<Object*>& objects)
{
    GameObject* gameObject = New<GameObject>();
    gameObject->SetName(name);
    UI::RectTransform* rect = New<UI::RectTransform>();
    gameObject->AddComponentInternal(rect);
    if (parent != nullptr)
        rect->SetParent(parent, Transform::kSetParentKeepLocalPose);
    objects.push_back(gameObject);
    objects.push_back(rect);
    return gameObject;
}

template<class T>
T* AddUIComponent(GameObject& gameObject, std::vector<Object*>& objects)
{
    T* component = New<T>();
    gameObject.AddComponentInternal(component);
    objects.push_back(component);
    return component;
}

// The overlay canvas "Canvas" with the children A (a canvas renderer), the
// nested canvas N holding C, B, and the nested canvas S that sorts by
// itself with order 5, holding D.
void WriteCanvasTree(SerializedFileWriter& writer, int64_t& pathID)
{
    std::vector<Object*> objects;
    GameObject* root = NewUIObject("Canvas", nullptr, objects);
    UI::RectTransform* rootRect = root->QueryComponent<UI::RectTransform>();
    AddUIComponent<UI::Canvas>(*root, objects)->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    root->Activate();
    auto element = [&](const char* name, GameObject* parent) {
        GameObject* gameObject = NewUIObject(name, parent->QueryComponent<UI::RectTransform>(), objects);
        AddUIComponent<UI::CanvasRenderer>(*gameObject, objects);
        gameObject->Activate();
    };
    element("A", root);
    GameObject* nested = NewUIObject("N", rootRect, objects);
    AddUIComponent<UI::Canvas>(*nested, objects);
    nested->Activate();
    element("C", nested);
    element("B", root);
    GameObject* sorting = NewUIObject("S", rootRect, objects);
    UI::Canvas* sortingCanvas = AddUIComponent<UI::Canvas>(*sorting, objects);
    sorting->Activate();
    // The builder delivers no messages: the canvas finds its parent here.
    sortingCanvas->SyncTransformParent();
    sortingCanvas->SetOverrideSorting(true);
    sortingCanvas->SetSortingOrder(5);
    element("D", sorting);
    for (Object* object : objects)
        writer.AddObject(*object, pathID++);
}

// "WorldCanvas", a world-space canvas 2 units in front of the scene's camera
// (at the origin, looking down +z), 100 canvas units square at 0.01, with one
// renderer "WorldQuad" filling it; scripts give the renderer its geometry.
void WriteWorldCanvas(SerializedFileWriter& writer, int64_t& pathID)
{
    std::vector<Object*> objects;
    GameObject* root = NewUIObject("WorldCanvas", nullptr, objects);
    UI::RectTransform* rect = root->QueryComponent<UI::RectTransform>();
    rect->SetLocalPosition(Vector3f(0, 0, 2));
    rect->SetLocalScale(Vector3f(0.01f, 0.01f, 0.01f));
    rect->SetSizeDelta(Vector2f(100, 100));
    AddUIComponent<UI::Canvas>(*root, objects)->SetRenderMode(UI::kRenderModeWorldSpace);
    root->Activate();
    GameObject* quad = NewUIObject("WorldQuad", rect, objects);
    quad->QueryComponent<UI::RectTransform>()->SetSizeDelta(Vector2f(100, 100));
    AddUIComponent<UI::CanvasRenderer>(*quad, objects);
    quad->Activate();
    for (Object* object : objects)
        writer.AddObject(*object, pathID++);
}
} // namespace

// The first scene's shared assets: the preload data listing the two meshes,
// then the objects of the other files the scene's objects refer to and all
// those refer to, so that loading reads them before the scene.
// The procedural checker's package, kept in the shared assets so that it is
// in memory before the scene's material wakes and looks it up.
Object* s_SharedPackage = nullptr;
constexpr int64_t kSharedPackageIdentifier = 4;

bool WriteSharedAssets(const std::string& data, const std::vector<Object*>& scene)
{
    SerializedFileWriter writer(true);
    PreloadData* preload = New<PreloadData>();
    Mesh* plain = NewQuadMesh("PlainQuad", -1.5f, 0);
    Mesh* packed = NewQuadMesh("PackedQuad", 0.5f, 2);
    preload->m_Assets.push_back(PPtr<Object>(plain->GetInstanceID()));
    preload->m_Assets.push_back(PPtr<Object>(packed->GetInstanceID()));
    const scenepreload::Locate locate = [](int32_t instanceID, core::string& path, int64_t& localIdentifier) {
        auto stored = s_Stored.find(instanceID);
        if (stored == s_Stored.end())
            return false;
        path = stored->second.first;
        localIdentifier = stored->second.second;
        return true;
    };
    scenepreload::ListReferencedObjects(scene, locate, writer, *preload);
    writer.AddObject(*preload, 1);
    writer.AddObject(*plain, 2);
    writer.AddObject(*packed, 3);
    if (s_SharedPackage != nullptr)
        writer.AddObject(*s_SharedPackage, kSharedPackageIdentifier);
    return Write(writer, data + "/sharedassets0.assets");
}

// The colour the scene's quads are drawn in.
const ColorRGBAf kSceneQuadColor(1.0f, 0.5f, 0.25f, 1.0f);

// The procedural quad's material: a checker package (red and blue cells of
// 8 texels over a 32 x 32 "$outputsize"), its material caching its output
// ("Checker", loading behaviour 4) over the unlit texture shader, and its
// raw, point-sampled output texture; all written into the scene.
Material* AddProceduralChecker(SerializedFileWriter& writer, int64_t& pathID, Shader* unlitTexture)
{
    SubstanceArchive* package = New<SubstanceArchive>();
    package->SetName("CheckerPackage");
    const std::vector<uint8_t> bytes = WriteSubstancePackage(
        {{1, 3, {1, 0, 0, 1}, "colorA"}, {2, 3, {0, 0, 1, 1}, "colorB"}, {3, 8, {5, 5, 0, 0}, "$outputsize"},
         {4, 4, {0, 0, 0, 0}, "$randomseed"}},
        {{5, 1, 1, 2, 4}});
    package->SetPackageBytes(bytes.data(), bytes.size());
    s_SharedPackage = package;
    s_Stored[package->GetInstanceID()] = {core::string("sharedassets0.assets"), kSharedPackageIdentifier};
    FileIdentifier shared;
    shared.pathName = "sharedassets0.assets";
    writer.AddExternalReference(package->GetInstanceID(), writer.AddExternal(shared), kSharedPackageIdentifier);
    ProceduralTexture* texture = New<ProceduralTexture>();
    texture->SetName("Checker_Diffuse");
    ProceduralTextureData& record = texture->GetProceduralData();
    record.format = 1;
    record.mipmaps = 1;
    record.alphaSourceIsGrayscale = false;
    record.substanceTextureUID = uint64_t(5) << 32;
    texture->GetSettings().m_FilterMode = 0;
    ProceduralMaterial* material = New<ProceduralMaterial>();
    material->SetName("Checker");
    material->SetShader(unlitTexture);
    material->SetSubstancePackage(package);
    material->GetTextures().push_back(texture);
    material->SetLoadingBehavior(ProceduralMaterialData::kCache);
    ProceduralMaterialData& data = material->GetProceduralData();
    data.prototypeName = "checker";
    for (int i = 0; i < 16; ++i)
        data.hash.hashData.bytes[i] = uint8_t(0xC0 + i);
    const char* names[] = {"colorA", "colorB", "$outputsize", "$randomseed"};
    const int types[] = {3, 3, 8, 4};
    const float values[4][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {5, 5, 0, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.internalType = types[i];
        input.internalIdentifier = uint32_t(i + 1);
        input.internalIndex = uint32_t(i);
        std::memcpy(input.value.scalar, values[i], sizeof(values[i]));
        input.alteredTexturesUID.insert(5);
        data.inputs.push_back(input);
    }
    material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName("_MainTex")].m_Texture.instanceID =
        texture->GetInstanceID();
    texture->SetSubstanceMaterial(material);
    writer.AddObject(*texture, pathID++);
    writer.AddObject(*material, pathID++);
    return material;
}

// The folder's audio clips ("app" or "engine" in their sources), each a
// sound bank in "level0.resource" beside the scene, stored in the scene at
// the next path IDs; by name, for the scene's sources to play.
constexpr const char* kClipResourceFile = "level0.resource";

bool AddAudioClips(SerializedFileWriter& writer, int64_t& pathID, const std::string& data, const char* folder,
                   std::map<std::string, AudioClip*>& clips)
{
    std::vector<clipassets::ClipSource> all, sources;
    std::vector<clipassets::PackedClip> packed;
    std::vector<uint8_t> resource;
    std::string error;
    bool ok = clipassets::ReadClipSources(VORLA_AUDIO_SOURCES, all, error);
    for (const clipassets::ClipSource& source : all)
        if (source.folder == folder)
            sources.push_back(source);
    ok = ok && clipassets::PackClips(sources, resource, packed, error);
    if (!ok)
    {
        std::fprintf(stderr, "vorla-databuilder: %s\n", error.c_str());
        return false;
    }
    const std::string path = data + "/" + kClipResourceFile;
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(resource.data(), 1, resource.size(), file) == resource.size();
    if (file == nullptr || std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "vorla-databuilder: could not write %s\n", path.c_str());
        return false;
    }
    for (const clipassets::PackedClip& p : packed)
    {
        AudioClip* clip = New<AudioClip>();
        clip->SetName(p.name.c_str());
        clip->m_LoadType = p.loadType;
        clip->m_Channels = p.channels;
        clip->m_Frequency = p.frequency;
        clip->m_BitsPerSample = p.bitsPerSample;
        clip->m_Length = p.length;
        clip->m_CompressionFormat = p.format;
        clip->m_Resource.m_Source = kClipResourceFile;
        clip->m_Resource.m_Offset = p.offset;
        clip->m_Resource.m_Size = p.size;
        writer.AddObject(*clip, pathID++);
        clips[p.name] = clip;
    }
    return true;
}

// A root with two children, each game object active with its transform (the
// root "Main" with a camera looking down +z, unless withCamera is false;
// "Left" 5 units in front of it and "Right" 5 behind, each drawing the
// scene's quad with a material over the unlit colour shader), and
// "BleMeterPlugin#", the receiver of the meter bridge's messages, with the
// plug-in's script component, the canvas tree, the world-space canvas and
// default render settings; then the shared assets.
bool WriteLevel0(const std::string& data, bool withCamera, bool procedural)
{
    SerializedFileWriter writer(true);
    Transform* root = nullptr;
    int64_t pathID = 1;
    // The quad the children draw, centred on their origin.
    Mesh* quad = NewQuadMesh("SceneQuad", -0.5f, 0);
    writer.AddObject(*quad, pathID++);
    Shader* unlitColor = nullptr;
    for (const BuiltinShader& builtin : s_BuiltinShaders)
        if (builtin.localIdentifier == kUnlitColorIdentifier)
            unlitColor = builtin.shader;
    FileIdentifier resources;
    resources.pathName = BuiltinResourceManager::kResourcePath;
    writer.AddExternalReference(unlitColor->GetInstanceID(), writer.AddExternal(resources), kUnlitColorIdentifier);
    Material* material = New<Material>();
    material->SetName("SceneQuadMaterial");
    material->SetShader(unlitColor);
    // Stored as a saved colour: the shader is not built here to take it through SetColor.
    material->GetSavedProperties().m_Colors[Lumaq::FastPropertyName("_Color")] = kSceneQuadColor;
    writer.AddObject(*material, pathID++);
    Material* checker = nullptr;
    if (procedural)
    {
        Shader* unlitTexture = nullptr;
        for (const BuiltinShader& builtin : s_BuiltinShaders)
            if (builtin.localIdentifier == kUnlitTextureIdentifier)
                unlitTexture = builtin.shader;
        writer.AddExternalReference(unlitTexture->GetInstanceID(), writer.AddExternal(resources),
                                    kUnlitTextureIdentifier);
        checker = AddProceduralChecker(writer, pathID, unlitTexture);
    }
    GameObject* mainObject = nullptr;
    GameObject* leftObject = nullptr;
    for (const char* name : { "Main", "Left", "Right" })
    {
        GameObject* gameObject = New<GameObject>();
        gameObject->SetName(name);
        if (std::string(name) == "Main")
            mainObject = gameObject;
        else if (std::string(name) == "Left")
            leftObject = gameObject;
        Transform* transform = New<Transform>();
        gameObject->AddComponentInternal(transform);
        if (root == nullptr)
            root = transform;
        else
            transform->SetParent(root, Transform::kSetParentKeepLocalPose);
        Camera* camera = nullptr;
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = nullptr;
        if (root == transform)
        {
            if (withCamera)
            {
                // The scene's viewpoint, with a new camera's values.
                camera = New<Camera>();
                gameObject->AddComponentInternal(camera);
            }
        }
        else
        {
            transform->SetLocalPosition(Vector3f(0, 0, std::string(name) == "Left" ? 5.0f : -5.0f));
            filter = New<MeshFilter>();
            gameObject->AddComponentInternal(filter);
            filter->SetSharedMesh(PPtr<Mesh>(quad));
            renderer = New<MeshRenderer>();
            gameObject->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            const bool left = std::string(name) == "Left";
            renderer->SetMaterial(PPtr<Material>(left && checker != nullptr ? checker : material), 0);
        }
        // Stored active, as a scene's objects are: loading activates them.
        gameObject->Activate();
        writer.AddObject(*gameObject, pathID++);
        writer.AddObject(*transform, pathID++);
        if (camera != nullptr)
            writer.AddObject(*camera, pathID++);
        if (filter != nullptr)
        {
            writer.AddObject(*filter, pathID++);
            writer.AddObject(*renderer, pathID++);
        }
    }

    // The engine's tone, played on awake in 2D by a source on "Left" and
    // heard by the listener on "Main".
    std::map<std::string, AudioClip*> clips;
    if (!AddAudioClips(writer, pathID, data, "engine", clips) || clips.count("Tone") == 0)
        return false;
    AudioListener* listener = New<AudioListener>();
    mainObject->AddComponentInternal(listener);
    writer.AddObject(*listener, pathID++);
    AudioSource* source = New<AudioSource>();
    leftObject->AddComponentInternal(source);
    source->SetAudioClip(clips["Tone"]);
    source->m_PlayOnAwake = true;
    writer.AddObject(*source, pathID++);

    WriteCanvasTree(writer, pathID);
    WriteWorldCanvas(writer, pathID);
    // The scene's lighting settings as a new scene has them; the spot cookie
    // falls back to the built-in soft disc when they load.
    writer.AddObject(*New<RenderSettings>(), pathID++);
    // No lightmaps and no GI systems; realtime lightmaps on, as a new scene has them.
    writer.AddObject(*New<LightmapSettings>(), pathID++);

    GameObject* plugin = New<GameObject>();
    plugin->SetName("BleMeterPlugin#");
    Transform* pluginTransform = New<Transform>();
    plugin->AddComponentInternal(pluginTransform);
    MonoScript* script = New<MonoScript>();
    script->InitializeAndRegisterScript(core::string(), core::string("BleMeterPlugin"), core::string(),
                                        core::string(kApplicationAssembly), false);
    MonoBehaviour* behaviour = New<MonoBehaviour>();
    plugin->AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    plugin->Activate();
    // The script first: loading the behaviour looks its script up.
    writer.AddObject(*script, pathID++);
    writer.AddObject(*plugin, pathID++);
    writer.AddObject(*pluginTransform, pathID++);
    writer.AddObject(*behaviour, pathID++);
    return Write(writer, data + "/level0") && WriteSharedAssets(data, writer.Objects());
}

// The app's scene sources: every "*.scene" file of the folder, in name order.
bool ReadSceneSources(const std::string& folder, std::vector<appscene::Statement>& statements)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::string name = entry->d_name; name.size() > 6 && name.compare(name.size() - 6, 6, ".scene") == 0)
                names.push_back(name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    if (names.empty())
    {
        std::fprintf(stderr, "vorla-databuilder: no scene sources in %s\n", folder.c_str());
        return false;
    }
    for (const std::string& name : names)
    {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        if (!file.good() && !file.eof())
            error = name + ": could not be read";
        if (!error.empty() || !appscene::ParseSceneSource(name, text, statements, error))
        {
            std::fprintf(stderr, "vorla-databuilder: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

// "level0" as the app: the scene the sources in Data/App describe with
// default render settings, made under a script manager that lists the app's
// assembly, then the shared assets. The built-in font and the rich-text font assets it refers to are
// made with the built-in resources and the resources file, before.
bool WriteAppLevel0(const std::string& data)
{
    std::vector<appscene::Statement> statements;
    if (s_BuiltinFont == nullptr || !ReadSceneSources(VORLA_APP_SCENE_SOURCES, statements))
        return false;
    RegisterAppScriptClasses();
    RegisterAnalyticsTrackerScriptClasses();
    Object* previousManager = GetManagerPtrFromContext(kMonoManager);
    MonoManager* manager = NewScriptManager();
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    manager->RebuildCommonScriptingClasses();
    manager->RebuildNativeTypeToScriptingClass();
    appscene::BuiltScene scene;
    std::string error;
    appscene::SceneFonts fonts;
    fonts.builtin = s_BuiltinFont;
    fonts.richText = s_RichTextResources.fontAssets;
    // The app's sounds (the shutter) first: the scene's sources and script
    // fields hold them.
    SerializedFileWriter writer(true);
    int64_t pathID = 1;
    std::map<std::string, AudioClip*> clips;
    bool ok = AddAudioClips(writer, pathID, data, "app", clips);
    for (const auto& [name, clip] : clips)
        fonts.clips[name] = clip;
    fonts.addAudioSource = [](GameObject& go, Object& clip) -> Vorla::Component* {
        AudioClip* audioClip = dynamic_pptr_cast<AudioClip>(&clip);
        if (audioClip == nullptr)
            return nullptr;
        AudioSource* source = New<AudioSource>();
        go.AddComponentInternal(source);
        source->SetAudioClip(audioClip);
        source->m_PlayOnAwake = false;
        return source;
    };
    ok = ok && appscene::BuildScene(statements, fonts, scene, error);
    if (!ok)
        std::fprintf(stderr, "vorla-databuilder: %s\n", error.c_str());
    if (ok && s_AnalyticsTracker && !trackerobject::AddTimedTracker(scene.scripts, scene.objects))
    {
        std::fprintf(stderr, "vorla-databuilder: the analytics tracker's classes are missing\n");
        ok = false;
    }
    FileIdentifier resources;
    resources.pathName = BuiltinResourceManager::kResourcePath;
    writer.AddExternalReference(s_BuiltinFont->GetInstanceID(), writer.AddExternal(resources), kFontIdentifier);
    // The rich-text font assets its rich texts may name, in the resources file.
    FileIdentifier richTextResources;
    richTextResources.pathName = s_RichTextResources.path.c_str();
    const int32_t richTextIndex = writer.AddExternal(richTextResources);
    for (MonoBehaviour* font : s_RichTextResources.fontAssets)
        if (auto stored = s_Stored.find(font->GetInstanceID()); stored != s_Stored.end())
            writer.AddExternalReference(font->GetInstanceID(), richTextIndex, stored->second.second);
    for (Object* object : scene.scripts)
        writer.AddObject(*object, pathID++);
    for (Object* object : scene.objects)
        writer.AddObject(*object, pathID++);
    writer.AddObject(*New<RenderSettings>(), pathID++);
    writer.AddObject(*New<LightmapSettings>(), pathID++);
    // Written under the same manager: nested records are stored for the classes of its images.
    ok = ok && Write(writer, data + "/level0") && WriteSharedAssets(data, writer.Objects());
    SetManagerPtrInContext(kMonoManager, previousManager);
    return ok;
}

// The global assets open with the preload data that loading asks for at
// local identifier 1; nothing here references other assets yet, so its lists
// are empty.
bool WriteAssetsWithPreloadData(const std::string& path)
{
    SerializedFileWriter writer(true);
    writer.AddObject(*New<PreloadData>(), 1);
    return Write(writer, path);
}

} // namespace

int main(int argc, char** argv)
{
    // --engine-scene: the engine's test scene instead of the app (the test
    // folders); --splash adds the engine's splash before it, --without-camera
    // leaves its camera out so frames stay undrawn, --without-audio stores
    // the audio manager disabled; --engine-splash shows the
    // engine's splash before the app; --metal makes the folder's Metal twin,
    // --msaa its multisampled twin; --connect-test CONFIG EVENTS puts the
    // connect settings in test mode with those URLs.
    bool showSplashScreen = false, withCamera = true;
    bool engineScene = false, procedural = false;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--splash") == 0)
            showSplashScreen = engineScene = true;
        else if (std::strcmp(argv[i], "--without-camera") == 0)
            engineScene = true, withCamera = false;
        else if (std::strcmp(argv[i], "--without-audio") == 0)
            engineScene = s_DisableAudio = true;
        else if (std::strcmp(argv[i], "--engine-scene") == 0)
            engineScene = true;
        else if (std::strcmp(argv[i], "--engine-splash") == 0)
            showSplashScreen = true;
        else if (std::strcmp(argv[i], "--procedural") == 0)
            engineScene = procedural = true;
        else if (std::strcmp(argv[i], "--metal") == 0)
            s_MetalTwin = true;
        else if (std::strcmp(argv[i], "--msaa") == 0)
            s_MSAATwin = true;
        else if (std::strcmp(argv[i], "--connect-test") == 0 && i + 3 < argc)
        {
            s_ConnectTestConfigUrl = argv[++i];
            s_ConnectTestEventUrl = argv[++i];
        }
        else if (std::strcmp(argv[i], "--performance-reporting") == 0)
            s_PerformanceReporting = true;
        else if (std::strcmp(argv[i], "--analytics-tracker") == 0)
            s_AnalyticsTracker = true;
        else
            argc = 0;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: vorla-databuilder [--engine-scene] [--splash | --without-camera | --without-audio | --engine-splash | --procedural] [--metal] [--msaa] <application folder>\n");
        return 1;
    }
    const char* folder = argv[argc - 1];
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    // With the classes of the libraries that installed their registration
    // at start-up (the mesh class among them), as the player has them; those
    // the linked libraries' start-up already registers are left alone.
    RegisterScriptingClasses();
    const std::pair<int32_t, void (*)()> classes[] = {
        {48, RegisterClass_Shader},           {94, RegisterClass_ScriptMapper},       {30, RegisterClass_GraphicsSettings},
        {20, RegisterClass_Camera},           {25, RegisterClass_Renderer},           {23, RegisterClass_MeshRenderer},
        {33, RegisterClass_MeshFilter},       {213, RegisterClass_Sprite},            {223, UI::RegisterClass_Canvas},
        {222, UI::RegisterClass_CanvasRenderer}, {225, UI::RegisterClass_CanvasGroup}, {21, RegisterClass_Material},
        {128, TextRendering::RegisterClass_Font}, {104, RegisterClass_RenderSettings},
        {157, RegisterClass_LightmapSettings}, {1500000184, RegisterClass_SubstanceArchive},
        {1500000185, RegisterClass_ProceduralMaterial}, {1500000186, RegisterClass_ProceduralTexture},
        {55, RegisterClass_PhysicsManager},   {11, RegisterClass_AudioManager},
        {271, RegisterClass_SampleClip},      {83, RegisterClass_AudioClip},
        {180, RegisterClass_AudioBehaviour},  {81, RegisterClass_AudioListener},
        {82, RegisterClass_AudioSource},      {301, RegisterClass_CloudWebServicesManager},
        {310, RegisterClass_VorlaConnectSettings}, {149, RegisterClass_NetworkManager},
        {155, RegisterClass_MasterServerInterface},
        {305, RegisterClass_PerformanceReportingManager}, {303, RegisterClass_VorlaAnalyticsManager},
    };
    for (const auto& [id, registerClass] : classes)
        if (TypeManager::Get().FindTypeByPersistentTypeID(id) == nullptr)
            registerClass();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();

    const std::string data = std::string(folder) + "/Data";
    if (!MakeFolder(folder) || !MakeFolder(data) || !MakeFolder(data + "/Managed"))
    {
        std::fprintf(stderr, "vorla-databuilder: could not make %s\n", data.c_str());
        return 1;
    }
    const bool ok = MakeBuiltinShaders() && WriteText(data + "/boot.config", procedural ? "wait-for-native-debugger=0\nprocedural-textures=1\n"
                                                                                      : "wait-for-native-debugger=0\n") &&
                    WriteGlobalGameManagers(data, showSplashScreen) &&
                    WriteAssetsWithPreloadData(data + "/globalgamemanagers.assets") && WriteBuiltinResources(data) &&
                    (engineScene ? WriteLevel0(data, withCamera, procedural) : WriteAppLevel0(data));
    return ok ? 0 : 1;
}
