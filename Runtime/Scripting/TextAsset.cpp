/*
 * Serializes a text asset's string after its base data and registers the type as class 49.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Type-tree meta flags of the stored script text.
constexpr uint32_t kScriptTextMetaFlags = 0x4000001;
} // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Script(kMemString)
{
}

TextAsset::~TextAsset()
{
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    // In a plain binary stream the order of these calls is the layout, so the base stays first.
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptTextMetaFlags);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
VORLA_IMPLEMENT_REGISTER_CLASS(TextAsset, 49, "", kNoClassCallbacks)
