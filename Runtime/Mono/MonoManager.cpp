#include "Runtime/Mono/MonoManager.h"

#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"

#include <algorithm>

#include <cstring>

namespace
{
MonoManager* gMonoManager = nullptr;

// Classes of the main assembly are forwarded to at most this many after it.
constexpr int kLastForwardedAssemblyIndex = 46;

core::string BareAssemblyName(const core::string& name)
{
    const char* text = name.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* start = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(start, '.');
    const size_t length = dot != nullptr ? (size_t)(dot - start) : std::strlen(start);
    return core::string(start, length, kMemScriptManager);
}

void CallStaticLoggingException(ScriptingMethodPtr method)
{
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}
} // namespace

MonoManager::MonoManager()
    : m_CommonClasses{}, m_AssemblyNames(kMemScriptManager), m_AssemblyTypes(kMemScriptManager),
      m_AssemblyImages(kMemScriptManager), m_AssemblyNameToIndex(kMemScriptManager)
{
    gMonoManager = this;
}

MonoManager::~MonoManager()
{
    ClearCommonScriptingClasses(m_CommonClasses);
    if (gMonoManager == this)
        gMonoManager = nullptr;
}

void MonoManager::SetAssemblyNames(const dynamic_array<core::string>& names)
{
    m_AssemblyNames.clear();
    for (const core::string& name : names)
        m_AssemblyNames.push_back(core::string(name, kMemScriptManager));
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.clear();
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    m_AssemblyNameToIndex.clear();
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const core::string& name = m_AssemblyNames[i];
        if (name.empty())
            continue;
        ScriptingImagePtr image = dravik_domain_assembly_open(dravik_domain_get(), name.c_str());
        if (image == nullptr)
            continue;
        m_AssemblyImages[i] = image;
        m_AssemblyNameToIndex[name] = (int)i;
        m_AssemblyNameToIndex[BareAssemblyName(name)] = (int)i;
    }

    CallStaticLoggingException(GetCoreScriptingClasses().initializeSynchronizationContext);
    CallStaticLoggingException(Scripting::GetMethod("VorlaEngine.dll", "VorlaEngine", "UnhandledExceptionHandler", "RegisterUECatcher"));
}

void MonoManager::RebuildCommonScriptingClasses()
{
    FillCommonScriptingClasses(m_CommonClasses);
}

ScriptingClassPtr MonoManager::GetScriptingClass(const char* assembly, const char* nameSpace, const char* name) const
{
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return scripting_class_from_name(scripting_get_corlib(), nameSpace, name);

    auto found = m_AssemblyNameToIndex.find(core::string(assembly, kMemTempAlloc));
    if (found == m_AssemblyNameToIndex.end())
        return nullptr;
    const int index = found->second;
    ScriptingImagePtr image = m_AssemblyImages[index];
    ScriptingClassPtr klass = image != nullptr ? scripting_class_from_name(image, nameSpace, name) : nullptr;
    if (klass != nullptr || index != 0)
        return klass;

    const int last = std::min<int>(kLastForwardedAssemblyIndex, (int)m_AssemblyImages.size() - 1);
    for (int i = 1; i <= last; ++i)
    {
        if (m_AssemblyImages[i] == nullptr)
            continue;
        klass = scripting_class_from_name(m_AssemblyImages[i], nameSpace, name);
        if (klass != nullptr)
            return klass;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndexFromImage(ScriptingImagePtr image) const
{
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyImages[i] == image)
            return (int)i;
    return -1;
}

ScriptingImagePtr MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && (size_t)index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    return gMonoManager;
}

MonoManager& GetMonoManager()
{
    return *gMonoManager;
}
