#pragma once
// Where a web request's body comes from. Reference counted (1 at creation); the
// last Release destroys it under the web-request label. Read on the transport's
// thread while the request runs.

#include "Runtime/Core/String.h"
#include "Modules/VorlaWebRequest/Public/HandlerLifetime.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class UploadHandler : public webcontract::UploadHandler
{
public:
    // TransmitBytes' answer that abandons the request.
    static constexpr size_t SIGNAL_ABORT = 4294967295u;

    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(ScriptingObjectPtr) {}
    // Rewinds to the start of the body.
    virtual void Reset() = 0;
    // Bytes copied into destination, 0 at the end, or SIGNAL_ABORT.
    virtual size_t TransmitBytes(void* destination, size_t elementSize, size_t count) = 0;
    // The next unsent bytes and their count; null and 0 when none are left.
    virtual const uint8_t* GetUploadData(size_t* length) = 0;
    virtual void ConsumeUploadData(size_t count) = 0;
    virtual size_t GetNumBytesLeft() const = 0;
    virtual const uint8_t* GetBytes() const = 0;
    virtual size_t GetBytesSent() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnSentData(size_t) {}

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override;
    void SetScriptingPtr(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingPtr() const { return m_ScriptingObject.Resolve(); }

    // Used for "Content-Type" when the request has none.
    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const core::string& type) { m_ContentType = type; }
    uint32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

protected:
    ~UploadHandler() override;
    template <class Handler>
    friend void webhandler::Release(Handler* handler, std::atomic<uint32_t>& references);

    std::atomic<uint32_t> m_RefCount{1};
    ScriptingGCHandle m_ScriptingObject;
    core::string m_ContentType{kMemWebRequest};
};
