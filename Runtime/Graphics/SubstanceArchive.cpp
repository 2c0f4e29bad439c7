#include "Runtime/Graphics/SubstanceArchive.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Graphics/SubstanceData.h"
#include "Runtime/Serialize/TransferFunctions.h"

SubstanceArchiveData* SubstanceArchiveData::Create(const uint8_t* bytes, size_t size)
{
    SubstanceArchiveData* data = VORLA_NEW(SubstanceArchiveData, kMemSubstance);
    data->packageBytes.assign(bytes, bytes + size);
    return data;
}

void SubstanceArchiveData::Release()
{
    if (count.fetch_sub(1) != 1)
        return;
    for (auto& entry : linkedGraphs)
        entry.second->Release();
    SubstanceArchiveData* self = this;
    VORLA_DELETE(self, label);
}

bool SubstanceArchiveData::SaveLinkedBinaryData(const core::string& name, const unsigned char* bytes, int size)
{
    if (linkedGraphs.find(name) != linkedGraphs.end())
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    SharedBinaryData* graph = SharedBinaryData::Create(bytes, size_t(size > 0 ? size : 0));
    if (graph == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    linkedGraphs[name] = graph;
    return true;
}

SharedBinaryData* SubstanceArchiveData::FindLinkedBinaryData(const core::string& name) const
{
    auto found = linkedGraphs.find(name);
    return found != linkedGraphs.end() ? found->second : nullptr;
}

SubstanceArchive::SubstanceArchive(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(SubstanceArchiveData::Create(nullptr, 0))
{
}

SubstanceArchive::~SubstanceArchive()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

void SubstanceArchive::SetPackageBytes(const uint8_t* bytes, size_t size)
{
    SubstanceArchiveData* data = SubstanceArchiveData::Create(bytes, size);
    m_Data->Release();
    m_Data = data;
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        transfer.Transfer(bytes, "m_PackageData", kAlignAfterField);
        SetPackageBytes(bytes.data(), bytes.size());
    }
    else
        transfer.Transfer(m_Data->packageBytes, "m_PackageData", kAlignAfterField);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
VORLA_IMPLEMENT_REGISTER_CLASS(SubstanceArchive, 1500000184, "", kNoClassCallbacks)
