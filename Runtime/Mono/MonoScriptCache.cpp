#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
constexpr int kValidationTableSize = 30;

struct CallbackEntry
{
    const char* name;
    ValidateMethodCallback validate;
};

bool DerivesFromOrIs(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    ScriptingTypePtr type = scripting_method_get_nth_argumenttype(method, index);
    return type != nullptr ? scripting_class_from_type(type) : nullptr;
}

int32_t ScriptManagerInstanceID()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void LogParameterError(const core::string& text, Object* context)
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError, context != nullptr ? context->GetInstanceID() : 0,
                      ScriptManagerInstanceID());
}

ScriptingMethodPtr ValidateRenderImageFilter(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->renderTexture == nullptr)
        return nullptr;
    const ScriptingClassPtr expected[] = {core->renderTexture, core->renderTexture};
    return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateSerializeNetView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->bitStream == nullptr)
        return nullptr;
    if (scripting_method_get_argument_count(method) == 2)
    {
        if (core->networkMessageInfo == nullptr)
            return nullptr;
        const ScriptingClassPtr expected[] = {core->bitStream, core->networkMessageInfo};
        return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
    }
    const ScriptingClassPtr expected[] = {core->bitStream};
    return CheckMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->networkMessageInfo == nullptr)
        return nullptr;
    const ScriptingClassPtr expected[] = {core->networkMessageInfo};
    return CheckMethodParameters(method, klass, expected, 1, context) ? method : nullptr;
}

ScriptingMethodPtr ValidateAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->floatSingleArray == nullptr || common->int_32 == nullptr)
        return nullptr;
    const ScriptingClassPtr expected[] = {common->floatSingleArray, common->int_32};
    return CheckMethodParameters(method, klass, expected, 2, context) ? method : nullptr;
}

CallbackEntry gCallbacks[kValidationTableSize] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &ValidateRenderImageFilter},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &ValidateSerializeNetView},
    {"OnNetworkInstantiate", &ValidateNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &ValidateAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
};

typedef core::hash_map<core::string, ScriptingMethodPtr> MethodsByName;

// The class's and its bases' instance methods up to VorlaEngine.Object: a
// derived class hides its bases, and the first of a class's overloads wins.
void CollectCandidateMethods(ScriptingClassPtr klass, MethodsByName& out)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingClassPtr stop = core != nullptr ? core->object : nullptr;
    dynamic_array<ScriptingMethodPtr> all(kMemTempAlloc);
    for (ScriptingClassPtr current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        scripting_class_get_methods(current, all);
        if (current == stop)
            break;
    }
    for (size_t i = all.size(); i-- > 0;)
    {
        if (scripting_method_is_instance(all[i]))
            out[core::string(scripting_method_get_name(all[i]), kMemTempAlloc)] = all[i];
    }
}

ScriptingMethodPtr Find(const MethodsByName& methods, const char* name)
{
    auto found = methods.find(core::string(name, kMemTempAlloc));
    return found != methods.end() ? found->second : nullptr;
}

bool IsCoroutineSlot(int slot)
{
    return slot == kSlotCoroutineStart || slot == kSlotCoroutineMain;
}

ScriptingMethodPtr ResolveCallback(int slot, ScriptingMethodPtr method, ScriptingClassPtr klass, const char* className,
                                   Object* context, const CommonScriptingClasses& common)
{
    if (gCallbacks[slot].validate != nullptr)
        return gCallbacks[slot].validate(method, klass, context);
    const char* name = scripting_method_get_name(method);
    if (scripting_method_get_argument_count(method) > 0)
    {
        ErrorStringObject(Format("Script error (%s): %s() can not take parameters.", className, name).c_str(),
                          context != nullptr ? context->GetInstanceID() : 0);
        return nullptr;
    }
    if (IsCoroutine(method, common))
    {
        if (slot == kSlotStart || slot == kSlotMain)
            return nullptr;
        if (!IsCoroutineSlot(slot))
        {
            ErrorStringObject(Format("Script error (%s): %s() can not be a coroutine.", className, name).c_str(),
                              context != nullptr ? context->GetInstanceID() : 0);
            return nullptr;
        }
    }
    return method;
}

bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr declared, const CommonScriptingClasses& common)
{
    if (message.scriptParamName != nullptr && common.engineImage != nullptr &&
        scripting_class_from_name(common.engineImage, "VorlaEngine", message.scriptParamName) == declared && declared != nullptr)
        return true;
    if (declared == common.system_Object)
        return true;
    const Vorla::Type* type = message.parameterType;
    if (type == nullptr)
        return false;
    if (type->GetSize() != 0)
    {
        const Vorla::Type* native = Scripting::GetTypeFromScriptingClass(declared);
        return native != nullptr && type->IsDerivedFrom(native);
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr && manager->NativeTypeForScriptingClass(declared) == type)
        return true;
    return std::strcmp(type->GetName(), "MonoObject") == 0;
}

ScriptingMethodPtr ResolveMessage(const MessageIdentifier& message, ScriptingMethodPtr method, const char* className,
                                  Object* context, const CommonScriptingClasses& common)
{
    if (std::strcmp(message.messageName, "OnLevelWasLoaded") == 0)
        WarningStringObject(Format("%s was found on %s\n%s", message.messageName, className,
                                   "This message has been deprecated and will be removed in a later version of Vorla.\nAdd a "
                                   "delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
                                   "completed")
                                .c_str(),
                            context != nullptr ? context->GetInstanceID() : 0);
    const int count = scripting_method_get_argument_count(method);
    if (count == 0)
        return method;
    const core::string head = Format("Script error: %s\n", message.messageName);
    if (count > 1)
    {
        LogParameterError(head + "The message must have 0 or 1 parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    if (message.parameterType == nullptr && message.scriptParamName == nullptr)
    {
        LogParameterError(head + "The message may not have any parameters.\nThe message will be ignored.", context);
        return nullptr;
    }
    if (AcceptsMessageParameter(message, ParameterClass(method, 0), common))
        return method;
    const char* typeName = message.parameterType != nullptr ? message.parameterType->GetName() : message.scriptParamName;
    LogParameterError(head + Format("This message parameter has to be of type: %s\nThe message will be ignored.", typeName), context);
    return nullptr;
}
MonoScriptCache* gCacheBeingCreated = nullptr;
} // namespace

MonoScriptCache* GetScriptCacheBeingCreated()
{
    return gCacheBeingCreated;
}

MonoScriptCache::MonoScriptCache() : methods(kMemScriptManager)
{
}

void MonoScriptCache::Retain()
{
    refCount.fetch_add(1);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

MonoScriptCache::~MonoScriptCache()
{
    DeleteCachedSerializationData(serializationCache.exchange(nullptr));
}

void MonoScriptCache::Release()
{
    const int32_t left = refCount.fetch_sub(1) - 1;
    if (left == 0)
    {
        MonoScriptCache* self = this;
        VORLA_DELETE(self, kMemScriptManager);
        return;
    }
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->NotifyScriptCacheRelease(classKey);
}

void RegisterValidateMethodCallback(int slot, ValidateMethodCallback callback, const char* name)
{
    if (slot < 0 || slot >= kValidationTableSize)
        return;
    gCallbacks[slot].name = name;
    gCallbacks[slot].validate = callback;
}

bool IsCoroutine(ScriptingMethodPtr method, const CommonScriptingClasses& common)
{
    ScriptingTypePtr returnType = scripting_method_get_returntype(method);
    return returnType != nullptr && common.iEnumerator != nullptr && scripting_class_from_type(returnType) == common.iEnumerator;
}

bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
                           Object* context)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    const char* className = klass != nullptr ? scripting_class_get_name(klass) : "";
    const char* methodName = scripting_method_get_name(method);
    if (scripting_method_get_argument_count(method) != count)
    {
        const core::string head = Format("Script error (%s): %s.\n", className, methodName);
        LogParameterError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count, "The function will be ignored."),
                          context);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr declared = ParameterClass(method, i);
        const bool accepted = declared != nullptr &&
                              ((common != nullptr && declared == common->system_Object) || DerivesFromOrIs(expected[i], declared));
        if (accepted)
            continue;
        core::string text = Format("Script error(%s): %s.\nThe function parameters have to be of type: ", className, methodName);
        for (int j = 0; j < count; ++j)
        {
            if (j > 0)
                text += " and ";
            text += expected[j] != nullptr ? scripting_class_get_name(expected[j]) : "";
        }
        text += ".\nThe function will be ignored.";
        LogParameterError(text, context);
        return false;
    }
    return true;
}

MonoScriptCache* CreateMonoScriptCache(const char*, ScriptingClassPtr klass, InitScriptingCacheType, Object* context,
                                       int executionOrder)
{
    MonoScriptCache* cache = VORLA_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    cache->classKey = ScriptCacheKeyForClass(klass);
    cache->executionOrder = executionOrder;
    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeScriptMissing;
        return cache;
    }
    if (scripting_class_is_abstract(klass))
    {
        cache->scriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    if (scripting_class_is_generic(klass) || scripting_class_is_inflated(klass))
    {
        cache->scriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (core != nullptr && DerivesFromOrIs(klass, core->monoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (core != nullptr && DerivesFromOrIs(klass, core->scriptableObject))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        cache->scriptType = kScriptTypeNothingDerived;
        return cache;
    }

    const dynamic_array<MessageIdentifier*>& messages = MessageIdentifier::GetRegisteredMessages();
    cache->methods.resize_initialized(kScriptCallbackCount + messages.size(), nullptr);
    MethodsByName candidates(kMemTempAlloc);
    CollectCandidateMethods(klass, candidates);
    const char* className = scripting_class_get_name(klass);
    static const CommonScriptingClasses kNoClasses{};
    const CommonScriptingClasses& classes = common != nullptr ? *common : kNoClasses;

    for (int slot = 0; slot < kScriptCallbackCount; ++slot)
    {
        if (gCallbacks[slot].name == nullptr)
            continue;
        if (ScriptingMethodPtr method = Find(candidates, gCallbacks[slot].name))
            cache->methods[slot] = ResolveCallback(slot, method, klass, className, context, classes);
    }
    for (size_t m = 0; m < messages.size(); ++m)
    {
        const MessageIdentifier& message = *messages[m];
        if (!message.HasOption(MessageIdentifier::kSendToScripts))
            continue;
        if (ScriptingMethodPtr method = Find(candidates, message.messageName))
            cache->methods[kScriptCallbackCount + m] = ResolveMessage(message, method, className, context, classes);
    }

    if (cache->executionOrder == 0)
    {
        if (ManagedAttributeManager* attributes = GetManagedAttributeManagerPtr())
            cache->executionOrder = attributes->GetDefaultExecutionOrder(klass);
    }
    MonoScriptCache* outer = gCacheBeingCreated;
    gCacheBeingCreated = cache;
    GlobalCallbacks::Get().scriptCacheCreated.Invoke();
    gCacheBeingCreated = outer;
    return cache;
}

MonoScriptCache* FindOrCreateMonoScriptCache(ScriptingClassPtr klass, InitScriptingCacheType cacheType, Object* context,
                                             int executionOrder)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        if (MonoScriptCache* cache = manager->GetMonoScriptCache(ScriptCacheKeyForClass(klass)))
        {
            if (executionOrder != 0)
                cache->executionOrder = executionOrder;
            return cache;
        }
    }
    MonoScriptCache* created = CreateMonoScriptCache(nullptr, klass, cacheType, context, executionOrder);
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return created;
    // Two threads may build the same class's cache: the first entered wins.
    MonoScriptCache* registered = manager->RegisterOrGetScriptCache(created);
    if (registered != created)
    {
        VORLA_DELETE(created, kMemScriptManager);
        if (executionOrder != 0)
            registered->executionOrder = executionOrder;
    }
    return registered;
}

core::string FormatScriptTypeError(int type, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    switch (type)
    {
        case kScriptTypeScriptMissing: return core::string("The referenced script on this Behaviour is missing!");
        case kScriptTypeClassIsGeneric: return Format("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        case kScriptTypeClassIsInterface: return Format("The class named '%s' is an interface. The script can't be an interface!", name);
        case kScriptTypeClassIsAbstract: return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptTypeClassNotFound: return Format("The class named '%s' does not exist!", name);
        case kScriptTypeNothingDerived: return Format("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
        case kScriptTypeNotInitialized: return Format("The class named '%s' is not yet initialized!", name);
        default: return core::string();
    }
}

void AppendNestedClassName(ScriptingClassPtr klass, core::string& out)
{
    if (ScriptingClassPtr outer = scripting_class_get_declaring_type(klass))
    {
        AppendNestedClassName(outer, out);
        out += "/";
    }
    out += scripting_class_get_name(klass);
}
