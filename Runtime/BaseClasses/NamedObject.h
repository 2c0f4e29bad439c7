#pragma once
// The abstract base of every asset class that carries a name of its own.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

class NamedObject : public EditorExtension
{
    VORLA_DECLARE_OBJECT(NamedObject, EditorExtension)
    VORLA_DECLARE_SERIALIZE_OBJECT(NamedObject)
public:
    const char* GetName() const override { return m_Name.c_str(); }
    // An equal text keeps the present shared string.
    void SetName(const char* name) override;

    const ConstantString& GetNameString() const { return m_Name; }

private:
    ConstantString m_Name;
};

// The stored name "m_Name" (a string); derived classes transfer it first.
template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        SetName(name.c_str());
}

void RegisterClass_NamedObject();
