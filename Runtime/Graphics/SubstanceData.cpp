#include "Runtime/Graphics/SubstanceData.h"

#include "Runtime/Graphics/SubstanceSystem.h"

#include <cstring>

SharedBinaryData* SharedBinaryData::Create(const uint8_t* bytes, size_t size)
{
    void* copy = VORLA_MALLOC_ALIGNED(kMemSubstance, size > 0 ? size : 1, 32);
    if (copy == nullptr)
        return nullptr;
    if (size > 0)
        std::memcpy(copy, bytes, size);
    SharedBinaryData* data = VORLA_NEW(SharedBinaryData, kMemSubstance);
    data->label = kMemSubstance;
    data->count.store(1);
    data->bytes = static_cast<uint8_t*>(copy);
    return data;
}

void SharedBinaryData::Release()
{
    if (count.fetch_sub(1) != 1)
        return;
    VORLA_FREE(label, bytes);
    SharedBinaryData* self = this;
    VORLA_DELETE(self, label);
}

SubstanceData* SubstanceData::Create()
{
    return VORLA_NEW(SubstanceData, kMemSubstance);
}

void SubstanceData::SetSubstanceData(SharedBinaryData* graph)
{
    if (graph != nullptr)
        graph->Retain();
    if (linkedGraph != nullptr)
        linkedGraph->Release();
    linkedGraph = graph;
}

void SubstanceData::Release()
{
    if (count.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->ForgetSubstanceData(*this);
    SetSubstanceData(nullptr);
    SubstanceData* self = this;
    VORLA_DELETE(self, kMemSubstance);
}
