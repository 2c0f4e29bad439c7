// Any bytes as the text-file test screen's resource text: its start either
// logs the four keys' values, or stops with the runtime's error (an index
// error at a line without ",", an argument error at a repeated key, a
// missing-key error) keeping the entries added before; the entries always
// agree with a plain model of the "key,value" lines.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/App/TxtFileTest.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <map>

namespace
{
// Runs the screen's Start on input text and compares the outcome with a model written in plain
// C++. Resource brings up the object model, script runtime and managers once, using Produce for
// the native objects, and lists one text asset that all runs share. A run replaces that asset's
// text, constructs a new screen, invokes Start and records the exception's class. Model then works
// out the entries and error from the text the screen kept, and both must match.
template<class T>
T* Produce()
{
    Object* object = Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return static_cast<T*>(object);
}

// The text asset the screen loads, listed at its path.
TextAsset& Resource()
{
    static TextAsset* const asset = [] {
        // The steps build on each other: types are registered before they are initialized, the
        // script runtime starts before its classes are registered, and the managers come after
        // both.
        InitializeFuzzObjectModel([] {
            RegisterAllClasses();
            RegisterScriptingClasses();
        });
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        const char* argv[] = {"vorla_fuzz_resourcedictionary"};
        InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
        RegisterEngineScriptClasses();
        RegisterUIScriptClasses();
        RegisterAppScriptClasses();
        ManagerContextInitializeClasses();
        MonoManager* manager = Produce<MonoManager>();
        dynamic_array<core::string> names;
        for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UI.dll", "Scrivo.dll", BleMeter::kBleMeterAssembly})
            names.push_back(core::string(name));
        // The names must be set before LoadAssemblies, and the scripting classes are rebuilt only
        // once the assemblies are loaded.
        manager->SetAssemblyNames(names);
        SetManagerPtrInContext(kMonoManager, manager);
        manager->LoadAssemblies();
        manager->RebuildCommonScriptingClasses();
        manager->RebuildNativeTypeToScriptingClass();
        ResourceManager* resources = Produce<ResourceManager>();
        SetManagerPtrInContext(kResourceManager, resources);
        TextAsset* text = Produce<TextAsset>();
        std::string key = App::texts::kTxtFileTestResourcePath;
        // Lowers just the letters A to Z, so "Data/Txt" would become "data/txt"; other bytes stay.
        // The container entry is keyed by this lowered path.
        for (char& c : key)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        resources->m_Container.insert({core::string(key.c_str()), PPtr<Object>(text)});
        // Comes last, so messages logged during the set-up are not silenced by it.
        QuietFuzzLog();
        return text;
    }();
    return *asset;
}

// Gives one part more than there are separators, so the result is never empty and "a," yields "a"
// and an empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text)
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

// What the start should leave: the entries and the error's class ("" for none).
std::string Model(const std::string& text, std::map<std::string, std::string>& entries)
{
    // A newline at the end of the text leaves a last empty line, which has one part and so gives
    // the index error after the earlier entries were added.
    for (const std::string& line : Split(text, '\n'))
    {
        const std::vector<std::string> parts = Split(line, ',');
        if (parts.size() < 2)
            return "System.IndexOutOfRangeException";
        // emplace leaves an existing key alone, so "name,A" then "name,B" keeps A and reports the
        // argument error. Parts past the second are ignored: "unit,m/s,ft/min" stores "m/s".
        if (!entries.emplace(parts[0], parts[1]).second)
            return "System.ArgumentException";
    }
    // Reached only when all lines were added, so an error in a line wins over a missing key.
    for (const char* key : App::texts::kTxtFileTestKeys)
        if (entries.count(key) == 0)
            return "System.Collections.Generic.KeyNotFoundException";
    return "";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextAsset& resource = Resource();
    resource.SetText(core::string(reinterpret_cast<const char*>(data), size));
    DravikClass* klass = App::AppClass("TxtFileTest");
    auto* screen = reinterpret_cast<App::TxtFileTestScript*>(dravik_object_new(klass));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(&screen->base.base.base.base.header, &exception);
    // The constructor must not throw for any input. Passing this check also means exception is
    // still null when Start is invoked.
    if (exception != nullptr)
        std::abort();
    dravik_runtime_invoke(dravik_class_get_method_from_name(klass, "Start", 0), screen, nullptr, &exception);
    const std::string thrown = exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();

    // The model reads the text as the script got it (the runtime's string).
    if (screen->resourceText == nullptr)
        std::abort();
    const std::string text = dravik_string_to_utf8(screen->resourceText);
    std::map<std::string, std::string> expected;
    // Model has to run first, since it fills expected, whose size the right side reads; the order
    // of || ensures that.
    if (thrown != Model(text, expected) || dravik_dictionary_count(screen->entries) != static_cast<int32_t>(expected.size()))
        std::abort();
    // With the counts equal, finding each expected key with its value proves that the screen holds
    // no further entries.
    for (const auto& [key, value] : expected)
    {
        DravikString* found = nullptr;
        // The key goes in with its length, so one that contains a NUL is looked up whole.
        if (!dravik_dictionary_try_get(screen->entries, dravik_string_new_len(key.data(), key.size()), &found) || found == nullptr ||
            dravik_string_to_utf8(found) != value)
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The literal is split before "C" because the hex escape would otherwise take that letter as
    // another digit. The seed with a NUL states its 16 bytes, as a plain literal would end at the
    // NUL.
    return SaveFuzzSeeds(folder, {
                                     "name,Anemometer\nmodel,AN-200\nversion,1.0.3\nunit,m/s,ft/min",
                                     "name,A\nmodel,M\nversion,1\nunit,u\n",
                                     "name,A\nname,B\nmodel,M\nversion,1\nunit,u",
                                     "name,A\nmodel,M",
                                     "unit,\xC2\xB0" "C\nname,\xE2\x84\x83,x,y\nmodel,\nversion,\xFF\xFE",
                                     std::string("name,A\0B\nmodel,M", 16),
                                     "",
                                 });
}
