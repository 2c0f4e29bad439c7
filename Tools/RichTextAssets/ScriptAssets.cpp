/*
 * Makes script records and script assets as engine objects in memory. A record comes from
 * NewScript first, NewScriptAsset attaches it to a new component, and FieldsOf then opens that
 * component's instance for filling.
 */
#include "Tools/RichTextAssets/ScriptAssets.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

namespace RichTextAssets
{
namespace
{
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTempAlloc, kCreateObjectDefault));
    object->Reset();
    return object;
}
} // namespace

MonoScript* NewScript(const char* nameSpace, const char* className, const char* assembly)
{
    MonoScript* script = New<MonoScript>();
    script->SetName(className);
    script->InitializeAndRegisterScript(core::string(), core::string(className), core::string(nameSpace), core::string(assembly), false);
    // Binds the record to its class, as loading does.
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

MonoBehaviour* NewScriptAsset(MonoScript& script, const char* name)
{
    MonoBehaviour* asset = New<MonoBehaviour>();
    asset->SetScript(PPtr<MonoScript>(&script));
    // The instance is asked for only after SetScript, since the script decides the class. A failed
    // asset is destroyed here, so the caller has nothing to release.
    if (asset->GetInstance() == nullptr)
    {
        ErrorString(Format("No script class for the asset %s", name).c_str());
        DestroySingleObject(asset);
        return nullptr;
    }
    asset->SetName(name);
    return asset;
}

DravikObject* FieldsOf(MonoBehaviour& asset)
{
    return reinterpret_cast<DravikObject*>(asset.GetInstance());
}
} // namespace RichTextAssets
