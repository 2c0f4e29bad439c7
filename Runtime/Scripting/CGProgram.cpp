/*
 * Adds two strings to a text asset and forwards serialization to the base class, so neither string
 * is saved or loaded.
 */
#include "Runtime/Scripting/CGProgram.h"

#include "Runtime/Serialize/TransferFunctions.h"

CGProgram::CGProgram(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SecondText(kMemString), m_ScriptClassName(kMemString)
{
}

CGProgram::~CGProgram()
{
}

// Nothing is stored beyond the text asset's fields.
template<class TransferFunction>
void CGProgram::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(CGProgram)
VORLA_IMPLEMENT_REGISTER_CLASS(CGProgram, 109, "", kNoClassCallbacks)
