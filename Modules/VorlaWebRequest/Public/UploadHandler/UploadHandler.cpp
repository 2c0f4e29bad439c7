#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"

UploadHandler::~UploadHandler()
{
    SetScriptingPtr(nullptr);
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Single inheritance: this is the address the allocation returned.
        this->~UploadHandler();
        free_alloc_internal(this, kMemWebRequest);
    }
}

void UploadHandler::SetScriptingPtr(ScriptingObjectPtr object)
{
    if (m_ScriptingObject.GetHandle() != ScriptingGCHandle::kEmpty)
    {
        OnUnbindScriptingObject();
        m_ScriptingObject.ReleaseAndClear();
    }
    if (object != nullptr)
    {
        m_ScriptingObject.AcquireWeak(object);
        OnBindScriptingObject(object);
    }
}
