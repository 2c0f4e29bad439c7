#include "Tools/RichTextAssets/RichTextResources.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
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
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tools/RichTextAssets/ScriptAssets.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <vector>

namespace RichTextAssets
{
const char* const kRichTextAssembly = "Scrivo.dll";

namespace
{
using namespace Scrivo;

constexpr const char* kResourcesFile = "resources.assets";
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

template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
    object->Reset();
    return object;
}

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
    manager->SetAssemblyNames(names);
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    manager->RebuildCommonScriptingClasses();
    manager->RebuildNativeTypeToScriptingClass();
    // The transfer kinds find their field classes through the manager's common classes.
    static const bool traits = [] {
        AddCommonTransferFunctionsToScriptingTraitsCache();
        return true;
    }();
    (void)traits;
    return manager;
}

// Container keys are stored lower-case (ASCII letters only).
core::string ToLower(const char* path)
{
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
    MonoScript* Script(const char* className)
    {
        MonoScript* script = NewScript(kRichTextNamespace, className, kRichTextAssembly);
        m_Scripts.push_back(script);
        Add(*script);
        return script;
    }
    void Add(Object& object) { m_Objects.push_back(&object); }
    void List(const char* path, Object& object, std::vector<Object*> dependencies)
    {
        m_Entries.push_back(Entry{ToLower(path), &object, std::move(dependencies)});
    }
    MonoBehaviour* Asset(MonoScript& script, const char* name)
    {
        MonoBehaviour* asset = NewScriptAsset(script, name);
        if (asset != nullptr)
            Add(*asset);
        return asset;
    }

    bool Write(const std::string& dataFolder, SerializedFileWriter& managers)
    {
        SerializedFileWriter file(true);
        FileIdentifier identifier;
        identifier.pathName = kResourcesFile;
        const int32_t fileIndex = managers.AddExternal(identifier);
        int64_t pathID = 1;
        for (Object* object : m_Objects)
        {
            file.AddObject(*object, pathID);
            managers.AddExternalReference(object->GetInstanceID(), fileIndex, pathID);
            ++pathID;
        }
        const std::string path = dataFolder + "/" + kResourcesFile;
        if (!file.WriteToFile(core::string(path.c_str())))
        {
            std::fprintf(stderr, "vorla-databuilder: could not write %s\n", path.c_str());
            return false;
        }
        ResourceManager* container = New<ResourceManager>();
        for (const Entry& entry : m_Entries)
        {
            container->m_Container.insert({entry.path, PPtr<Object>(entry.object)});
            ResourceManager::Dependency dependency;
            dependency.object = PPtr<Object>(entry.object);
            for (Object* needed : entry.dependencies)
                dependency.dependencies.push_back(PPtr<Object>(needed));
            container->AddDependency(dependency);
        }
        managers.AddObject(*container, kResourceManager + 1);
        return true;
    }

    const std::vector<MonoScript*>& Scripts() const { return m_Scripts; }

private:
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

TextAsset* NewText(Resources& resources, const char* name, const char* text)
{
    TextAsset* asset = New<TextAsset>();
    asset->SetName(name);
    asset->SetText(core::string(text));
    resources.Add(*asset);
    return asset;
}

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

bool WriteResources(const std::string& dataFolder, SerializedFileWriter& managers)
{
    if (!StartScripting(dataFolder))
    {
        std::fprintf(stderr, "vorla-databuilder: could not start the managed runtime\n");
        return false;
    }
    Object* previousManager = GetManagerPtrFromContext(kMonoManager);
    MonoManager* scriptManager = MakeScriptManager();

    Resources resources;
    MonoScript* sheetScript = resources.Script("SCV_StyleSheet");
    MonoScript* settingsScript = resources.Script("SCV_Settings");
    TextAsset* leading = NewText(resources, kLeadingCharactersPath, kLeadingCharacters);
    TextAsset* following = NewText(resources, kFollowingCharactersPath, kFollowingCharacters);
    MonoBehaviour* sheet = NewStyleSheet(resources, *sheetScript);
    MonoBehaviour* settings = resources.Asset(*settingsScript, kSettingsResourcePath);
    bool ok = sheet != nullptr && settings != nullptr;
    if (ok)
    {
        auto* fields = reinterpret_cast<SettingsScript*>(FieldsOf(*settings));
        fields->m_enableWordWrapping = 1;
        fields->m_enableKerning = 1;
        fields->m_enableParseEscapeCharacters = 1;
        fields->m_defaultFontAssetPath = Text(kFontAssetFolder);
        fields->m_defaultFontSize = 36;
        fields->m_defaultAutoSizeMinRatio = 0.5f;
        fields->m_defaultAutoSizeMaxRatio = 2.0f;
        fields->m_defaultScrivaneTextContainerSize = {20, 5};
        fields->m_defaultScrivaneUITextContainerSize = {200, 50};
        fields->m_defaultSpriteAssetPath = Text(kSpriteAssetFolder);
        fields->m_defaultColorGradientPresetsPath = Text(kColorGradientFolder);
        fields->m_defaultStyleSheet = reinterpret_cast<StyleSheetScript*>(FieldsOf(*sheet));
        fields->m_leadingCharacters = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Scripting::ScriptingWrapperFor(leading));
        fields->m_followingCharacters = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Scripting::ScriptingWrapperFor(following));

        resources.List(kLeadingCharactersPath, *leading, {});
        resources.List(kFollowingCharactersPath, *following, {});
        resources.List(kDefaultStyleSheetResourcePath, *sheet, {sheetScript});
        resources.List(kSettingsResourcePath, *settings, {sheetScript, settingsScript, leading, following, sheet});
        ok = resources.Write(dataFolder, managers);
    }
    SetManagerPtrInContext(kMonoManager, previousManager);
    (void)scriptManager;
    return ok;
}
} // namespace RichTextAssets
