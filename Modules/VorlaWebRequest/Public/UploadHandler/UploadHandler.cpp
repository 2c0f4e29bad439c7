/*
 * Ties a handler's reference count and script binding to the shared lifetime templates.
 */
#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandler.h"

UploadHandler::~UploadHandler()
{
    // Derived parts are gone by now, so the unbind hook that runs is this class's own.
    SetScriptingPtr(nullptr);
}

void UploadHandler::Release()
{
    webhandler::Release(this, m_RefCount);
}

void UploadHandler::SetScriptingPtr(ScriptingObjectPtr object)
{
    webhandler::BindScriptingObject(*this, m_ScriptingObject, object);
}
