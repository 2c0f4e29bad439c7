#include "Runtime/WebScripting/WebScripting.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/HierarchyVersion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPath.h"

#include <cstring>
#include <utility>

WebScripting* WebScripting::m_Instance = nullptr;

namespace
{
ScriptingObjectPtr NoBoxedInt32(int32_t) { return nullptr; }
ScriptingObjectPtr NoBoxedSingle(float) { return nullptr; }
ScriptingObjectPtr NoString(const char*, uint32_t) { return nullptr; }
ScriptingObjectPtr NoObjectArray(int32_t) { return nullptr; }
void NoSetArrayElement(ScriptingObjectPtr, int32_t, ScriptingObjectPtr) {}
bool NoReceiver(GameObject&, const char*, ScriptingObjectPtr) { return false; }

WebScriptingBridge s_Bridge = {&NoBoxedInt32, &NoBoxedSingle, &NoString, &NoObjectArray, &NoSetArrayElement,
                               &NoReceiver};

// Main thread only, like the conversion itself.
int s_ConversionDepth = 0;

// The last path searched and what it found (null too), kept while the
// hierarchy version stands: the search reads only names, tags, activation,
// parents, children's order and the active lists, and each change of those
// bumps the version. Main thread only, as delivery is.
struct KeptReceiver
{
    SimpleString path;
    uint64_t version = 0;
    Transform* transform = nullptr;
};
KeptReceiver s_Kept;

bool SameText(const SimpleString& a, const SimpleString& b)
{
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

struct ConversionDepthScope
{
    ConversionDepthScope() { ++s_ConversionDepth; }
    ~ConversionDepthScope() { --s_ConversionDepth; }
};
} // namespace

WebMessage::WebMessage(const char* path, const char* method, VariantValue value)
    : objectPath(path), methodName(method), argument(std::move(value))
{
}

WebScripting::WebScripting() : m_Messages(kMemDynamicArray)
{
}

void WebScripting::Create()
{
    m_Instance = VORLA_NEW(WebScripting, kMemDefault)();
}

WebScripting& WebScripting::Get()
{
    if (m_Instance == nullptr)
        Create();
    return *m_Instance;
}

void WebScripting::AddSendMessages(int count, const WebMessage* messages)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < count; ++i)
        m_Messages.push_back(messages[i]);
}

void WebScripting::AddSendMessage(WebMessage&& message)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(std::move(message));
}

int WebScripting::GetQueuedMessageCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return static_cast<int>(m_Messages.size());
}

void WebScripting::ProcessSendMessages()
{
    Mutex::AutoLock lock(m_Mutex);
    // The count is read again after each message: a receiver on this thread
    // may queue more, which are delivered in this pass.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        // Taken out of its slot, which is not read again: a post made by the
        // receiver may grow the queue and move it.
        const WebMessage message(std::move(m_Messages[i]));
        Transform* transform = FindReceiverTransform(message.objectPath);
        if (transform == nullptr)
        {
            printf_console("SendMessage: object %s not found!\n", message.objectPath.c_str());
            continue;
        }
        ScriptingObjectPtr argument = VariantToScriptingObject(message.argument);
        if (!s_Bridge.sendScriptingMessage(transform->GetGameObject(), message.methodName.c_str(), argument))
            printf_console("SendMessage: object %s does not have receiver for function %s!\n",
                           message.objectPath.c_str(), message.methodName.c_str());
    }
    while (!m_Messages.empty())
        m_Messages.pop_back();
}

Transform* FindReceiverTransform(const SimpleString& path)
{
    const uint64_t version = HierarchyVersion::Current();
    if (s_Kept.version == version && SameText(s_Kept.path, path))
        return s_Kept.transform;
    Transform* transform = FindActiveTransformWithPath(path.c_str());
    // The version read before the search: a change made during it leaves the
    // kept answer out of date.
    s_Kept.version = version;
    if (!SameText(s_Kept.path, path))
        s_Kept.path = path;
    s_Kept.transform = transform;
    return transform;
}

void SetWebScriptingBridge(const WebScriptingBridge& bridge)
{
    s_Bridge.newBoxedInt32 = bridge.newBoxedInt32 ? bridge.newBoxedInt32 : &NoBoxedInt32;
    s_Bridge.newBoxedSingle = bridge.newBoxedSingle ? bridge.newBoxedSingle : &NoBoxedSingle;
    s_Bridge.newString = bridge.newString ? bridge.newString : &NoString;
    s_Bridge.newObjectArray = bridge.newObjectArray ? bridge.newObjectArray : &NoObjectArray;
    s_Bridge.setArrayElement = bridge.setArrayElement ? bridge.setArrayElement : &NoSetArrayElement;
    s_Bridge.sendScriptingMessage = bridge.sendScriptingMessage ? bridge.sendScriptingMessage : &NoReceiver;
}

ScriptingObjectPtr VariantToScriptingObject(const VariantValue& value)
{
    ConversionDepthScope depth;
    if (s_ConversionDepth > 10)
        return nullptr;
    switch (value.kind)
    {
    case VariantValue::kInt:
        return s_Bridge.newBoxedInt32(value.intValue);
    case VariantValue::kFloat:
        return s_Bridge.newBoxedSingle(value.floatValue);
    case VariantValue::kString:
        return s_Bridge.newString(value.text.c_str(), value.text.length());
    case VariantValue::kArray:
    {
        const int32_t count = value.array.count();
        ScriptingObjectPtr array = s_Bridge.newObjectArray(count);
        for (int32_t i = 0; i < count; ++i)
            s_Bridge.setArrayElement(array, i, VariantToScriptingObject(value.array[i]));
        return array;
    }
    default:
        return nullptr;
    }
}

extern "C" void VorlaSendMessage(const char* objectPath, const char* methodName, const char* message)
{
    WebScripting::Get().AddSendMessage(WebMessage(objectPath, methodName, VariantValue::FromString(message)));
}
