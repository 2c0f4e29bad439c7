/*
 * Holds what the download handlers share: lifetime, the script binding, timing, the content type
 * and the copy of the body for scripts. Prepare sets the start time that GetETA measures from, so
 * it has to run before the estimate means anything. InternalGetByteArray reaches the body through
 * the virtual GetBytes and GetLength, under the same lock a storing handler takes while it
 * appends.
 */
#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"

#include "Modules/VorlaWebRequest/Public/HeaderMap.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cstring>
#include <limits>

DownloadHandler::~DownloadHandler()
{
    // The derived part is already destroyed here, so a virtual hook called during this unbinding
    // runs in its base version.
    SetScriptingPtr(nullptr);
}

void DownloadHandler::Release()
{
    webhandler::Release(this, m_RefCount);
}

void DownloadHandler::SetScriptingPtr(ScriptingObjectPtr object)
{
    webhandler::BindScriptingObject(*this, m_ScriptingObject, object);
}

WebError DownloadHandler::Prepare()
{
    m_StartTime = GetTimeSinceStartup();
    return kWebErrorOK;
}

double DownloadHandler::GetETA() const
{
    const double length = double(GetLength());
    const double received = double(m_Received);
    // Clamped at 0, because more bytes than the reported length may have been received.
    const double remaining = std::max(0.0, length - received);
    // The elapsed time counts as at least 0.1 s, which avoids a division by zero right after
    // Prepare: 500 bytes after 0.02 s give 5000 bytes per second.
    const double rate = received / std::max(GetTimeSinceStartup() - m_StartTime, 0.1);
    return remaining / rate;
}

void DownloadHandler::ProcessHeaders(const HeaderMap& headers)
{
    HeaderMap::const_iterator type = headers.find("Content-Type");
    // Without the header the earlier content type stays as it was.
    if (type != headers.end())
        m_ContentType = type->second;
}

ScriptingArrayPtr DownloadHandler::InternalGetByteArray(DownloadHandler* handler, ScriptingExceptionPtr* exception)
{
    if (handler == nullptr)
    {
        *exception = Scripting::CreateNullReferenceException("DownloadHandler has already been destroyed");
        return nullptr;
    }
    // A handler that keeps no bytes gives an empty array whatever it received.
    size_t length = 0;
    {
        Mutex::AutoLock lock(handler->m_BytesLock);
        length = handler->GetBytes() != nullptr ? handler->GetLength() : 0;
    }
    // A script array counts its bytes in 32 bits; a longer body cannot be handed over.
    if (length > size_t(std::numeric_limits<int32_t>::max()))
    {
        *exception = Scripting::CreateInvalidOperationException("Out of memory");
        return nullptr;
    }
    // Allocated outside the lock (a collection may run); the bytes only grow meanwhile.
    ScriptingArrayPtr array = scripting_array_new(GetCommonScriptingClasses().byte, 1, uint32_t(length));
    if (array != nullptr && length != 0)
    {
        Mutex::AutoLock lock(handler->m_BytesLock);
        // The pointer is fetched again under this second lock, since an append between the two
        // locks may have moved the storage. Had the body grown from 1000 to 1500 bytes, the array
        // still has room for 1000 and only those are copied.
        const uint8_t* bytes = handler->GetBytes();
        const size_t available = bytes != nullptr ? std::min(length, handler->GetLength()) : 0;
        if (available != 0)
            std::memcpy(scripting_array_element_ptr(array, 0, 1), bytes, available);
    }
    return array;
}
