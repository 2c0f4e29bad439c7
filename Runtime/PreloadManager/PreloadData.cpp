/*
 * Serializes the preload list and the bundle names, and hands the assets out as plain instance
 * IDs. Transfer is one template for reading, writing and reference remapping, with the direction
 * chosen at compile time.
 */
#include "Runtime/PreloadManager/PreloadData.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/TransferFunctions.h"

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Assets(label)
{
}

PreloadData::~PreloadData()
{
}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping concerns object references only, so the dependency names are left out of it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Assets, "m_Assets");
    }
    else
    {
        transfer.Transfer(m_Assets, "m_Assets");
        // Stored as strings; kept as shared constant strings.
        std::vector<core::string> names;
        // Writing fills the temporary list before the transfer; reading starts with it empty and
        // converts it afterwards.
        if constexpr (!TransferFunction::IsReading())
            for (const ConstantString& name : m_Dependencies)
                names.push_back(name.c_str());
        transfer.Transfer(names, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
        {
            // Old names are dropped first, so reading into a used object does not append to them.
            m_Dependencies.clear();
            for (const core::string& name : names)
                m_Dependencies.push_back(ConstantString(name.c_str(), kMemResource));
        }
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::GetInstanceIDArray(dynamic_array<int32_t>& out) const
{
    // Replaces the caller's contents; order and duplicates of m_Assets are kept.
    out.clear();
    for (const PPtr<Object>& asset : m_Assets)
        out.push_back(asset.GetInstanceID());
}

static const HasNoReferencesAttribute s_NoReferences;
static const ConstVariantRef s_PreloadDataAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(PreloadData, 150, "", kNoClassCallbacks, s_PreloadDataAttributes)
