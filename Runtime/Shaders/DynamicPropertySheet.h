#pragma once
// A property sheet for per-draw values that batching fills quickly: a new
// float, vector or matrix gets its value bytes at once but its name and
// descriptor only queued; FlushQueue merges every queued addition in one
// pass before the sheet is read.

#include "Runtime/Shaders/ShaderPropertySheet.h"

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct QueueItem
    {
        int32_t type;
        Lumaq::FastPropertyName name;
        uint32_t desc;
    };

    explicit DynamicPropertySheet(MemLabelId label) : ShaderPropertySheet(label), m_Queue(label) {}
    ~DynamicPropertySheet() override = default;

    bool IsDirty() const override { return !m_Queue.empty(); }

    // An existing (or already queued) property is written in place.
    void SetFloatQueued(Lumaq::FastPropertyName name, float value, uint32_t flags = kSetFlagNone);
    void SetVectorQueued(Lumaq::FastPropertyName name, const Vector4f& value, uint32_t flags = kSetFlagNone);
    void SetMatrixQueued(Lumaq::FastPropertyName name, const Matrix4x4f& value, uint32_t flags = kSetFlagNone);

    void FlushQueue();
    const dynamic_array<QueueItem>& GetQueue() const { return m_Queue; }

private:
    void SetQueued(Lumaq::FastPropertyName name, PropertyType type, const void* value, size_t size);

    dynamic_array<QueueItem> m_Queue;
};
