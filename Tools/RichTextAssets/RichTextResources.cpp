/*
 * Builds the default rich text assets in memory and writes them to a serialized resources file,
 * with a container of lookup paths in the managers file. WriteResources starts the managed
 * runtime, installs a script manager for the duration of the call, creates the scripts, texts,
 * fonts, sprites and styles through the helpers, links them in the settings asset and lets
 * Resources write the result. Textures, materials and texts are native objects; script assets are
 * filled by writing straight into their managed fields. The order in which objects are added
 * matters throughout, because it fixes their path IDs.
 */
#include "Tools/RichTextAssets/RichTextResources.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/RichText/Text/Text.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tools/RichTextAssets/DistanceFieldFont.h"
#include "Tools/RichTextAssets/ScriptAssets.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace RichTextAssets
{
// Used both for the scripts made here and in the script manager's assembly list. The two must
// agree, or the nested records of these classes are not stored.
const char* const kRichTextAssembly = "Scrivo.dll";

namespace
{
using namespace Scrivo;
using VorlaEngineScripts::ObjectScript;

// Relative to the data folder. The same string names the file on disk and the external reference
// in the managers file, so the two cannot drift apart.
constexpr const char* kResourcesFile = "resources.assets";
// The fonts: pixel size, spread (the padding) and the shader's gradient scale.
constexpr const char* kRegularFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kBoldFontAssetPath = "Fonts & Materials/DejaVuSans-Bold SDF";
// The gradient preset markup can name, under the presets folder.
constexpr const char* kGradientPresetName = "Orange To Blue";
constexpr int kFontPixelSize = 48;
constexpr int kFontPadding = 8;
// One more than the padding, so the farthest distances in a cell, about 8 texels either way,
// encode to alpha 0.06 and 0.94 and are not clamped.
constexpr float kFontGradientScale = 9;
constexpr int kAtlasWidth = 512;
// The weight entry of bold text (weight 700).
constexpr int kBoldWeightEntry = 7;
// The sprite sheet: named squares in one row.
constexpr int kSpriteSize = 32;
struct SpriteSquare
{
    const char* name;
    uint8_t r, g, b;
};
// The position in this array becomes both the sprite's id and its column in the sheet, so
// reordering the squares renumbers the sprites.
const SpriteSquare kSpriteSquares[] = {
    {"Square Red", 230, 60, 50}, {"Square Green", 60, 180, 75}, {"Square Blue", 50, 110, 220}, {"Square White", 255, 255, 255},
};
// These two paths serve as the text assets' names and as their container paths.
constexpr const char* kLeadingCharactersPath = "LineBreaking Leading Characters";
constexpr const char* kFollowingCharactersPath = "LineBreaking Following Characters";
// Characters that may not begin a line, and that may not end one.
constexpr const char* kLeadingCharacters = "!%),.:;?]}\xC2\xA2\xC2\xB0\xC2\xB7\xC2\xBB\xE2\x80\x99\xE2\x80\x9D\xE2\x80\xA6\xE2\x80\xB0"
                                           "\xE2\x84\x83\xE3\x80\x81\xE3\x80\x82\xE3\x80\x89\xE3\x80\x8B\xE3\x80\x8D\xE3\x80\x8F"
                                           "\xE3\x80\x91\xE3\x80\x95\xEF\xBC\x81\xEF\xBC\x89\xEF\xBC\x8C\xEF\xBC\x8E\xEF\xBC\x9A"
                                           "\xEF\xBC\x9B\xEF\xBC\x9F\xEF\xBC\xBD\xEF\xBD\x9D";
constexpr const char* kFollowingCharacters = "$([{\xC2\xA3\xC2\xA5\xC2\xAB\xE2\x80\x98\xE2\x80\x9C\xE3\x80\x88\xE3\x80\x8A"
                                             "\xE3\x80\x8C\xE3\x80\x8E\xE3\x80\x90\xE3\x80\x94\xEF\xBC\x84\xEF\xBC\x88\xEF\xBC\xBB"
                                             "\xEF\xBD\x9B\xEF\xBF\xA1\xEF\xBF\xA5";

// The strings must stay ASCII: NewStyleSheet widens them byte by byte to UTF-16 before parsing
// them.
struct Style
{
    const char* name;
    const char* opening;
    const char* closing;
};
const Style kStyles[] = {
    {"H1", "<size=2em><b>", "</b></size>"},
    {"Quote", "<i><margin=10%>", "</margin></i>"},
    {"Link", "<u><color=#40A0FF>", "</color></u>"},
};

// Creates a native engine object and resets it to its defaults before the caller sets anything.
// Scripts and script assets do not come through here but from NewScript and NewScriptAsset.
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Starts the managed runtime once per process and registers the script classes with it. Later
// calls return at once, so the data folder of the first successful call decides which Managed
// folder is used. A failed start leaves the flag unset and the next call tries again.
bool StartScripting(const std::string& dataFolder)
{
    static bool started = false;
    if (started)
        return true;
    const std::string managed = dataFolder + "/Managed";
    const char* argv[] = {"vorla-databuilder"};
    if (!InitializeDravikFromMain(managed.c_str(), managed.c_str(), 1, argv))
        return false;
    RegisterEngineScriptClasses();
    RegisterUIScriptClasses();
    RegisterRichTextScriptClasses();
    ExecutionOrderManager::InitializeClass();
    ManagedAttributeManager::InitializeClass();
    started = true;
    return true;
}

// The script manager the assets are made under: nested records are stored
// only for classes of listed images.
MonoManager* MakeScriptManager()
{
    MonoManager* manager = New<MonoManager>();
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll", "VorlaEngine.TextRenderingModule.dll",
                             "VorlaEngine.UI.dll", kRichTextAssembly})
        names.push_back(core::string(name));
    // The names have to be in place before LoadAssemblies, and the manager is made current before
    // it loads. The class tables are rebuilt last, from the loaded images.
    manager->SetAssemblyNames(names);
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    manager->RebuildCommonScriptingClasses();
    manager->RebuildNativeTypeToScriptingClass();
    // The transfer kinds find their field classes through the manager's common classes.
    static const bool traits = [] {
        // The static initialiser runs this once per process, although each call of
        // MakeScriptManager builds a new manager. It has to come after the common classes are
        // rebuilt above.
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return true;
    }();
    (void)traits;
    return manager;
}

// Container keys are stored lower-case (ASCII letters only).
core::string ToLower(const char* path)
{
    // Changes only A to Z, independent of the locale, so UTF-8 bytes pass through untouched.
    // "Fonts & Materials/DejaVuSans-Bold SDF" becomes "fonts & materials/dejavusans-bold sdf".
    core::string lower(path);
    for (size_t i = 0; i < lower.size(); ++i)
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    return lower;
}

DravikString* Text(const char* utf8)
{
    return dravik_string_new(utf8);
}

// Copies native character codes into a managed Int32 array of the same length; no codes give an
// empty array, not null.
DravikArray* Codes(const dynamic_array<int32_t>& codes)
{
    DravikArray* array = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), uint32_t(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i)
        dravik_array_data<int32_t>(array)[i] = codes[i];
    return array;
}

// The objects of the file in load order, and the container's entries.
class Resources
{
public:
    // Makes a script object for a rich text class and adds it at once. WriteResources asks for its
    // five scripts first, so they take path IDs 1 to 5, ahead of the assets that use them.
    MonoScript* Script(const char* className)
    {
        MonoScript* script = NewScript(kRichTextNamespace, className, kRichTextAssembly);
        m_Scripts.push_back(script);
        Add(*script);
        return script;
    }
    // The call order is the order in the file, and the first object gets path ID 1. Add an object
    // once, and before the objects that name it.
    void Add(Object& object) { m_Objects.push_back(&object); }
    // Gives an object a lookup path. This does not put the object into the file: it must also go
    // through Add, or the container entry has no path ID to point to.
    void List(const char* path, Object& object, std::vector<Object*> dependencies)
    {
        m_Entries.push_back(Entry{ToLower(path), &object, std::move(dependencies)});
    }
    // A null from NewScriptAsset is passed on without being added, so callers must test the result
    // before they touch its fields.
    MonoBehaviour* Asset(MonoScript& script, const char* name)
    {
        MonoBehaviour* asset = NewScriptAsset(script, name);
        if (asset != nullptr)
            Add(*asset);
        return asset;
    }

    // Writes the collected objects to the resources file and makes them reachable from the
    // managers file. Both files learn the same path ID for each object: the resources file stores
    // the object under it, the managers file keeps an external reference to it. The path container
    // goes into the managers file last. The written record is filled before the file is saved, so
    // the return value, not that record, tells whether the write succeeded.
    bool Write(const std::string& dataFolder, SerializedFileWriter& managers, std::span<const BuiltinShaderReference> shaders,
               WrittenResources* written)
    {
        SerializedFileWriter file(true);
        FileIdentifier builtin;
        builtin.pathName = BuiltinResourceManager::kResourcePath;
        const int32_t builtinIndex = file.AddExternal(builtin);
        // Materials here point to built-in shaders, which live in another file. Registering each
        // shader's instance ID turns such a pointer into an external reference instead of a copy.
        // Entries without a shader are skipped.
        for (const BuiltinShaderReference& shader : shaders)
            if (shader.shader != nullptr)
                file.AddExternalReference(shader.shader->GetInstanceID(), builtinIndex, shader.localIdentifier);
        FileIdentifier identifier;
        identifier.pathName = kResourcesFile;
        // The container below lives in the managers file but points to objects of the resources
        // file, so that file needs its own external entry and a reference per object.
        const int32_t fileIndex = managers.AddExternal(identifier);
        int64_t pathID = 1;
        for (Object* object : m_Objects)
        {
            file.AddObject(*object, pathID);
            managers.AddExternalReference(object->GetInstanceID(), fileIndex, pathID);
            if (written != nullptr)
                written->objects.emplace_back(object, pathID);
            ++pathID;
        }
        if (written != nullptr)
            written->path = kResourcesFile;
        const std::string path = dataFolder + "/" + kResourcesFile;
        if (!file.WriteToFile(core::string(path.c_str())))
        {
            std::fprintf(stderr, "vorla-databuilder: could not write %s\n", path.c_str());
            return false;
        }
        ResourceManager* container = New<ResourceManager>();
        for (const Entry& entry : m_Entries)
        {
            // Each path gets a container entry and a dependency record naming the objects it
            // needs; a text without dependencies gets an empty record.
            container->m_Container.insert({entry.path, PPtr<Object>(entry.object)});
            ResourceManager::Dependency dependency;
            dependency.object = PPtr<Object>(entry.object);
            for (Object* needed : entry.dependencies)
                dependency.dependencies.push_back(PPtr<Object>(needed));
            container->AddDependency(dependency);
        }
        // The path ID is the manager's enum value plus one. The container pointers resolve through
        // the external references added above.
        managers.AddObject(*container, kResourceManager + 1);
        return true;
    }

    const std::vector<MonoScript*>& Scripts() const { return m_Scripts; }

private:
    // The path is already lower-case. The pointers do not own their objects.
    struct Entry
    {
        core::string path;
        Object* object;
        std::vector<Object*> dependencies;
    };
    std::vector<MonoScript*> m_Scripts;
    std::vector<Object*> m_Objects;
    std::vector<Entry> m_Entries;
};

// Matches the exact name, case included, and takes the first hit. The result is null for an
// unknown name and also for a listed entry whose shader is null.
Shader* FindShader(std::span<const BuiltinShaderReference> shaders, const char* name)
{
    for (const BuiltinShaderReference& shader : shaders)
        if (std::strcmp(shader.name, name) == 0)
            return shader.shader;
    return nullptr;
}

// Makes a texture without mipmaps from pixels given top row first. It joins the resources only
// after its data has loaded, so a null return leaves nothing behind in the file list.
Texture2D* NewTexture(Resources& resources, const char* name, int width, int height, TextureFormat format, const std::vector<uint8_t>& topDown,
                      int bytesPerPixel)
{
    Texture2D* texture = New<Texture2D>();
    texture->SetName(name);
    if (!texture->InitTexture(width, height, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D))
        return nullptr;
    // Texture rows start at the bottom.
    std::vector<uint8_t> rows(topDown.size());
    const size_t stride = size_t(width) * size_t(bytesPerPixel);
    // Source row r goes to row height - 1 - r: in the 32-row sprite sheet, row 0 lands in row 31.
    // The stride there is 128 pixels x 4 bytes = 512 bytes.
    for (int row = 0; row < height; ++row)
        std::copy_n(topDown.begin() + ptrdiff_t(row) * ptrdiff_t(stride), stride, rows.begin() + ptrdiff_t(height - 1 - row) * ptrdiff_t(stride));
    if (!texture->LoadRawTextureData(rows.data(), rows.size()))
        return nullptr;
    resources.Add(*texture);
    return texture;
}

Material* NewMaterial(Resources& resources, const char* name, Shader* shader, Texture2D& texture)
{
    Material* material = New<Material>();
    material->SetName(name);
    material->SetShader(shader);
    // The texture is written into the saved properties by instance ID, which Write later maps to a
    // path ID. The texture must therefore exist already and be among the added objects.
    material->GetSavedProperties().m_TexEnvs[Lumaq::FastPropertyName(UI::kMainTex)].m_Texture.instanceID = texture.GetInstanceID();
    resources.Add(*material);
    return material;
}

// Managed fields hold managed objects, not native pointers. Textures, materials and texts are
// referenced through this wrapper, whereas script assets are referenced by the pointer FieldsOf
// returns.
ObjectScript* WrapperOf(Object* object)
{
    return reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object));
}

// The members are filled in the order atlas, material, asset. Test asset for success: it can be
// null while the atlas and material are already made.
struct BuiltFont
{
    MonoBehaviour* asset = nullptr;
    Texture2D* atlas = nullptr;
    Material* material = nullptr;
};

// A distance-field font asset with its atlas and its material.
BuiltFont NewFontAsset(Resources& resources, MonoScript& script, std::span<const BuiltinShaderReference> shaders, const char* fontFile,
                       const char* assetName)
{
    BuiltFont built;
    DistanceFieldFont font;
    std::string error;
    const std::vector<uint32_t> codes = RichTextCharacterSet();
    if (!RenderDistanceFieldFont(fontFile, kFontPixelSize, kFontPadding, kFontGradientScale, kAtlasWidth, codes, font, error))
    {
        std::fprintf(stderr, "vorla-databuilder: %s\n", error.c_str());
        return built;
    }
    // Characters the face lacks are only reported; the font is still built from the rest.
    for (uint32_t code : font.missing)
        std::fprintf(stderr, "vorla-databuilder: %s has no glyph for U+%04X\n", fontFile, code);
    const std::string atlasName = std::string(assetName) + " Atlas";
    const std::string materialName = std::string(assetName) + " Material";
    built.atlas = NewTexture(resources, atlasName.c_str(), font.atlasWidth, font.atlasHeight, kTexFormatAlpha8, font.atlas, 1);
    if (built.atlas == nullptr)
        return built;
    built.material = NewMaterial(resources, materialName.c_str(), FindShader(shaders, UI::kDistanceFieldShader), *built.atlas);
    VorlaPropertySheet& properties = built.material->GetSavedProperties();
    // The shader decodes the atlas with these values, so they have to match the ones it was
    // rendered with: the same gradient scale and the final atlas size, whose height is known only
    // after packing.
    properties.m_Floats[Lumaq::FastPropertyName(UI::kGradientScale)] = kFontGradientScale;
    properties.m_Floats[Lumaq::FastPropertyName(UI::kTextureWidth)] = float(font.atlasWidth);
    properties.m_Floats[Lumaq::FastPropertyName(UI::kTextureHeight)] = float(font.atlasHeight);
    properties.m_Floats[Lumaq::FastPropertyName(UI::kScaleRatioA)] = 1;
    properties.m_Floats[Lumaq::FastPropertyName(UI::kScaleRatioB)] = 1;
    properties.m_Floats[Lumaq::FastPropertyName(UI::kScaleRatioC)] = 1;

    built.asset = resources.Asset(script, assetName);
    if (built.asset == nullptr)
        return built;
    auto* fields = reinterpret_cast<FontAssetScript*>(FieldsOf(*built.asset));
    // Copying char by char into UTF-16 is correct for ASCII names only. The name hashed here must
    // equal the asset's own name, and likewise for the material below.
    fields->asset.hashCode = GetSimpleHashCode(std::u16string(assetName, assetName + std::strlen(assetName)));
    fields->asset.material = WrapperOf(built.material);
    fields->asset.materialHashCode = GetSimpleHashCode(std::u16string(materialName.begin(), materialName.end()));
    auto* face = reinterpret_cast<FaceInfoScript*>(dravik_object_new(RichTextClass("FaceInfo")));
    // "Book" is this family's regular style and is left out of the name: "DejaVu Sans", but
    // "DejaVu Sans Bold".
    face->name = Text((font.familyName + (font.styleName == "Book" ? "" : " " + font.styleName)).c_str());
    face->pointSize = font.pointSize;
    face->scale = 1;
    face->characterCount = int32_t(font.glyphs.size());
    face->lineHeight = font.lineHeight;
    face->ascender = font.ascender;
    face->descender = font.descender;
    face->firstScriptOffset = font.ascender * 0.5f;
    face->secondScriptOffset = font.descender * 0.5f;
    face->subSize = 0.5f;
    face->underlineOffset = font.underlineOffset;
    // The managed field is an integer, so the thickness is rounded to whole pixels: 2.4 becomes 2.
    face->underlineThickness = int32_t(std::lround(font.underlineThickness));
    face->padding = font.padding;
    face->atlasWidth = float(font.atlasWidth);
    face->atlasHeight = float(font.atlasHeight);
    fields->m_fontInfo = face;
    fields->atlas = WrapperOf(built.atlas);
    fields->m_glyphInfoList = dravik_list_new(RichTextClass("SCV_Glyph"), int32_t(font.glyphs.size()));
    dynamic_array<int32_t> characterSet(kMemTempAlloc);
    // The rectangles still count y from the top of the atlas, although NewTexture stored the rows
    // bottom first. Glyph list and character set are filled together and stay in the same order.
    for (const DistanceFieldGlyph& made : font.glyphs)
    {
        auto* glyph = reinterpret_cast<TextElementScript*>(dravik_object_new(RichTextClass("SCV_Glyph")));
        glyph->id = int32_t(made.code);
        glyph->x = made.x;
        glyph->y = made.y;
        glyph->width = made.width;
        glyph->height = made.height;
        glyph->xOffset = made.xOffset;
        glyph->yOffset = made.yOffset;
        glyph->xAdvance = made.xAdvance;
        glyph->scale = 1;
        dravik_list_add(fields->m_glyphInfoList, glyph);
        characterSet.push_back(int32_t(made.code));
    }
    fields->m_characterSet = Codes(characterSet);
    fields->m_kerningInfo = reinterpret_cast<KerningTableScript*>(dravik_object_new(RichTextClass("KerningTable")));
    fields->m_kerningInfo->kerningPairs = dravik_list_new(RichTextClass("KerningPair"), int32_t(font.kerning.size()));
    for (const DistanceFieldKerning& made : font.kerning)
    {
        auto* pair = reinterpret_cast<KerningPairScript*>(dravik_object_new(RichTextClass("KerningPair")));
        pair->m_FirstGlyph = made.first;
        pair->m_SecondGlyph = made.second;
        // The same offset is stored twice, as the first glyph's advance adjustment and as the
        // pair's plain xOffset; keep both in step.
        pair->m_FirstGlyphAdjustments.xAdvance = made.offset;
        pair->xOffset = made.offset;
        dravik_list_add(fields->m_kerningInfo->kerningPairs, pair);
    }
    // A pair with nothing filled in, so that the field has an object. The real pairs are in the
    // kerning table above.
    fields->m_kerningPair = reinterpret_cast<KerningPairScript*>(dravik_object_new(RichTextClass("KerningPair")));
    fields->fallbackFontAssets = dravik_list_new(RichTextClass("SCV_FontAsset"), 0);
    fields->fontCreationSettings.sourceFontFileName = Text(fontFile);
    // Five values are given and the language zeroes the other five. The atlas height and glyph
    // count come from the finished font, the rest from the constants it was rendered with.
    const int32_t creation[10] = {kFontPixelSize, kFontPadding, kAtlasWidth, font.atlasHeight, int32_t(font.glyphs.size())};
    std::copy(std::begin(creation), std::end(creation), fields->fontCreationSettings.settings);
    // Ten entries, indexed by weight / 100, so weight 700 is entry 7. They start unfilled;
    // WriteResources later sets the bold entry of the regular font.
    fields->fontWeights = dravik_array_new(RichTextClass("SCV_FontWeights"), 10);
    fields->normalStyle = 0;
    fields->normalSpacingOffset = 0;
    fields->boldStyle = 0.75f;
    fields->boldSpacing = 7;
    fields->italicStyle = 35;
    fields->tabSize = 10;
    return built;
}

// A sheet of named squares in one row, with its sprite asset and material.
MonoBehaviour* NewSpriteAsset(Resources& resources, MonoScript& script, std::span<const BuiltinShaderReference> shaders, Texture2D*& sheet,
                              Material*& material)
{
    const int count = int(std::size(kSpriteSquares));
    // Four squares of 32 pixels give a sheet of 128 x 32.
    const int width = kSpriteSize * count, height = kSpriteSize;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kSpriteSize; ++x)
            {
                // Square 1 at x = 3, y = 2 starts at byte (2 x 128 + 35) x 4 = 1164.
                uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(i * kSpriteSize + x)) * 4];
                // A one-pixel clear border keeps neighbours from bleeding in.
                const bool border = x == 0 || y == 0 || x == kSpriteSize - 1 || y == height - 1;
                // The border keeps the square's colour and clears only its alpha, so filtering at
                // the edge fades out without darkening.
                p[0] = kSpriteSquares[i].r;
                p[1] = kSpriteSquares[i].g;
                p[2] = kSpriteSquares[i].b;
                p[3] = border ? 0 : 255;
            }
    // The sheet and the material are handed back through the reference parameters, because
    // WriteResources needs them for the dependency lists. They are usable only when the returned
    // asset is not null.
    sheet = NewTexture(resources, "Default Sprite Sheet", width, height, kTexFormatRGBA32, pixels, 4);
    if (sheet == nullptr)
        return nullptr;
    material = NewMaterial(resources, "Default Sprite Material", FindShader(shaders, UI::kTextSpriteShader), *sheet);
    MonoBehaviour* asset = resources.Asset(script, "Default Sprite Asset");
    if (asset == nullptr)
        return nullptr;
    auto* fields = reinterpret_cast<SpriteAssetScript*>(FieldsOf(*asset));
    fields->asset.hashCode = GetSimpleHashCode(u"Default Sprite Asset");
    fields->asset.material = WrapperOf(material);
    fields->asset.materialHashCode = GetSimpleHashCode(u"Default Sprite Material");
    fields->spriteSheet = WrapperOf(sheet);
    fields->spriteInfoList = dravik_list_new(RichTextClass("SCV_Sprite"), count);
    for (int i = 0; i < count; ++i)
    {
        auto* sprite = reinterpret_cast<SpriteScript*>(dravik_object_new(RichTextClass("SCV_Sprite")));
        sprite->element.id = i;
        // Follows the column the pixels were drawn in. The sheet is a single row of full height,
        // so y is 0 whichever end rows are counted from.
        sprite->element.x = float(i * kSpriteSize);
        sprite->element.y = 0;
        sprite->element.width = float(kSpriteSize);
        sprite->element.height = float(kSpriteSize);
        sprite->element.xOffset = 0;
        // As with a glyph, the offset is that of the top edge: 25.6 of the 32 pixels stand above
        // the baseline and 6.4 hang below it.
        sprite->element.yOffset = float(kSpriteSize) * 0.8f;
        sprite->element.xAdvance = float(kSpriteSize);
        sprite->element.scale = 1;
        const char* name = kSpriteSquares[i].name;
        sprite->name = Text(name);
        sprite->hashCode = GetSimpleHashCode(std::u16string(name, name + std::strlen(name)));
        sprite->pivot = {0.5f, 0.5f};
        dravik_list_add(fields->spriteInfoList, sprite);
    }
    fields->fallbackSpriteAssets = dravik_list_new(RichTextClass("SCV_SpriteAsset"), 0);
    return asset;
}

// Makes a text asset and adds it at once, so its place in the file is where the caller made it.
// Listing it under a path is left to the caller.
TextAsset* NewText(Resources& resources, const char* name, const char* text)
{
    TextAsset* asset = New<TextAsset>();
    asset->SetName(name);
    asset->SetText(core::string(text));
    resources.Add(*asset);
    return asset;
}

// Builds each style twice: a native SCV_Style works out the hash and the tag code arrays, then a
// managed record takes these results together with the original strings.
MonoBehaviour* NewStyleSheet(Resources& resources, MonoScript& script)
{
    MonoBehaviour* sheet = resources.Asset(script, "Default Style Sheet");
    if (sheet == nullptr)
        return nullptr;
    auto* fields = reinterpret_cast<StyleSheetScript*>(FieldsOf(*sheet));
    fields->m_StyleList = dravik_list_new(RichTextClass("SCV_Style"), 1);
    for (const Style& made : kStyles)
    {
        SCV_Style style;
        style.m_Name = made.name;
        for (const char* c = made.opening; *c != 0; ++c)
            style.m_OpeningDefinition.push_back(char16_t(*c));
        for (const char* c = made.closing; *c != 0; ++c)
            style.m_ClosingDefinition.push_back(char16_t(*c));
        // Has to follow the name and both definitions, as the hash and the tag arrays read below
        // are derived from them.
        style.RefreshStyle();
        auto* stored = reinterpret_cast<StyleScript*>(dravik_object_new(RichTextClass("SCV_Style")));
        stored->m_Name = Text(made.name);
        stored->m_HashCode = style.m_HashCode;
        stored->m_OpeningDefinition = Text(made.opening);
        stored->m_ClosingDefinition = Text(made.closing);
        stored->m_OpeningTagArray = Codes(style.m_OpeningTagArray);
        stored->m_ClosingTagArray = Codes(style.m_ClosingTagArray);
        dravik_list_add(fields->m_StyleList, stored);
    }
    return sheet;
}
} // namespace

// Builds and writes all the assets and puts the extra texts behind them. Nothing is written unless
// every required asset was made; a failure to make one skips linking and writing and returns
// false. The script manager that was current before the call is put back on success and on failure
// alike. Shaders supplies the built-in shaders the materials use, and written may be null.
bool WriteResources(const std::string& dataFolder, SerializedFileWriter& managers, std::span<const BuiltinShaderReference> shaders,
                    WrittenResources* written, std::span<const TextResource> texts)
{
    if (!StartScripting(dataFolder))
    {
        std::fprintf(stderr, "vorla-databuilder: could not start the managed runtime\n");
        return false;
    }
    // Kept so that it can be restored at the end. Leave no return between here and that point, or
    // later code would run under this call's manager.
    Object* previousManager = GetManagerPtrFromContext(kMonoManager);
    MakeScriptManager();

    // In load order: scripts, then every asset after those it names.
    Resources resources;
    // When all assets are made, the scripts take path IDs 1 to 5, the two character texts 6 and 7,
    // the bold font's atlas, material and asset 8 to 10, and the regular font's 11 to 13. Moving a
    // line here renumbers what follows.
    MonoScript* fontScript = resources.Script("SCV_FontAsset");
    MonoScript* spriteScript = resources.Script("SCV_SpriteAsset");
    MonoScript* sheetScript = resources.Script("SCV_StyleSheet");
    MonoScript* settingsScript = resources.Script("SCV_Settings");
    MonoScript* gradientScript = resources.Script("SCV_ColorGradient");
    TextAsset* leading = NewText(resources, kLeadingCharactersPath, kLeadingCharacters);
    TextAsset* following = NewText(resources, kFollowingCharactersPath, kFollowingCharacters);
    // Bold comes first because the regular font refers to it in its weight table.
    const BuiltFont bold = NewFontAsset(resources, *fontScript, shaders, kBoldFontFile, "DejaVuSans-Bold SDF");
    const BuiltFont regular = NewFontAsset(resources, *fontScript, shaders, kRegularFontFile, "DejaVuSans SDF");
    Texture2D* spriteSheet = nullptr;
    Material* spriteMaterial = nullptr;
    MonoBehaviour* sprites = NewSpriteAsset(resources, *spriteScript, shaders, spriteSheet, spriteMaterial);
    MonoBehaviour* sheet = NewStyleSheet(resources, *sheetScript);
    MonoBehaviour* settings = resources.Asset(*settingsScript, kSettingsResourcePath);
    MonoBehaviour* gradient = resources.Asset(*gradientScript, kGradientPresetName);
    // Covers every script asset before its fields are used. The sheet and sprite material need no
    // test of their own, since sprites is null when the sheet failed.
    bool ok = bold.asset != nullptr && regular.asset != nullptr && sprites != nullptr && sheet != nullptr && settings != nullptr &&
              gradient != nullptr;
    if (ok)
    {
        // Orange at the top to blue at the bottom.
        auto* corners = reinterpret_cast<ColorGradientScript*>(FieldsOf(*gradient));
        // Colours are red, green, blue, alpha. Both corners of a side share one colour, so the
        // gradient runs purely from top to bottom.
        corners->topLeft = corners->topRight = {1.0f, 0.5f, 0.0f, 1.0f};
        corners->bottomLeft = corners->bottomRight = {0.0f, 0.25f, 1.0f, 1.0f};

        auto* regularFields = reinterpret_cast<FontAssetScript*>(FieldsOf(*regular.asset));
        auto* boldFields = reinterpret_cast<FontAssetScript*>(FieldsOf(*bold.asset));
        // Bold text in the regular font is drawn with the real bold face. The entry is a value
        // inside the array, so it is changed in place through the array data.
        dravik_array_data<FontWeightsScript>(regularFields->fontWeights)[kBoldWeightEntry].regularTypeface = boldFields;

        auto* fields = reinterpret_cast<SettingsScript*>(FieldsOf(*settings));
        fields->m_enableWordWrapping = 1;
        fields->m_enableKerning = 1;
        fields->m_enableParseEscapeCharacters = 1;
        // Script assets are linked by their managed fields; the two character texts further down
        // are native objects and go through WrapperOf.
        fields->m_defaultFontAsset = regularFields;
        fields->m_defaultFontAssetPath = Text(kFontAssetFolder);
        fields->m_defaultFontSize = 36;
        fields->m_defaultAutoSizeMinRatio = 0.5f;
        fields->m_defaultAutoSizeMaxRatio = 2.0f;
        fields->m_defaultScrivaneTextContainerSize = {20, 5};
        fields->m_defaultScrivaneUITextContainerSize = {200, 50};
        fields->m_fallbackFontAssets = dravik_list_new(RichTextClass("SCV_FontAsset"), 0);
        fields->m_defaultSpriteAsset = reinterpret_cast<SpriteAssetScript*>(FieldsOf(*sprites));
        fields->m_defaultSpriteAssetPath = Text(kSpriteAssetFolder);
        fields->m_defaultColorGradientPresetsPath = Text(kColorGradientFolder);
        fields->m_defaultStyleSheet = reinterpret_cast<StyleSheetScript*>(FieldsOf(*sheet));
        fields->m_leadingCharacters = WrapperOf(leading);
        fields->m_followingCharacters = WrapperOf(following);

        const std::vector<Object*> boldParts = {fontScript, bold.atlas, bold.material};
        // The list spells out indirect needs too: the regular font names the bold one, so the bold
        // asset comes along with its atlas and material. The listed object itself is left out.
        std::vector<Object*> regularParts = {fontScript, bold.atlas, bold.material, bold.asset, regular.atlas, regular.material};
        std::vector<Object*> spriteParts = {spriteScript, spriteSheet, spriteMaterial};
        resources.List(kLeadingCharactersPath, *leading, {});
        resources.List(kFollowingCharactersPath, *following, {});
        resources.List(kBoldFontAssetPath, *bold.asset, boldParts);
        // The material is also reachable alone, under the font's path plus " Material". It lists
        // just its atlas; the shader sits in the built-in file.
        resources.List((std::string(kBoldFontAssetPath) + " Material").c_str(), *bold.material, {bold.atlas});
        resources.List(kDefaultFontAssetResourcePath, *regular.asset, regularParts);
        resources.List((std::string(kDefaultFontAssetResourcePath) + " Material").c_str(), *regular.material, {regular.atlas});
        resources.List(kDefaultSpriteAssetResourcePath, *sprites, spriteParts);
        resources.List(kDefaultStyleSheetResourcePath, *sheet, {sheetScript});
        // Folder and name are joined without a separator, so the folder constant has to end with
        // its own slash.
        resources.List((std::string(kColorGradientFolder) + kGradientPresetName).c_str(), *gradient, {gradientScript});
        // The settings reach every asset except the gradient. The list grows to 16 objects: six
        // here, five from the regular font's parts and five more after the loop.
        std::vector<Object*> everything = {fontScript, spriteScript, sheetScript, settingsScript, leading, following};
        for (Object* part : regularParts)
            if (part != fontScript)
                everything.push_back(part);
        everything.insert(everything.end(), {regular.asset, spriteSheet, spriteMaterial, sprites, sheet});
        resources.List(kSettingsResourcePath, *settings, everything);
        // Made after all the assets above, so extra texts take the last path IDs and do not shift
        // the others. The path doubles as the object's name.
        for (const TextResource& text : texts)
            resources.List(text.path, *NewText(resources, text.path, text.text), {});
        // Regular first, then bold; callers can rely on the order alone to tell them apart.
        if (written != nullptr)
            written->fontAssets = {regular.asset, bold.asset};
        ok = resources.Write(dataFolder, managers, shaders, written);
    }
    // Reached on both outcomes, and only after writing, since the assets are stored under the
    // script manager made above.
    SetManagerPtrInContext(kMonoManager, previousManager);
    return ok;
}
} // namespace RichTextAssets
