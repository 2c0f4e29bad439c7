#pragma once
// The abstract base of every asset class that carries a name of its own.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/ConstantString.h"

class NamedObject : public EditorExtension
{
    VORLA_DECLARE_OBJECT(NamedObject, EditorExtension)
public:
    const char* GetName() const override { return m_Name.c_str(); }
    // An equal text keeps the present shared string.
    void SetName(const char* name) override;

    const ConstantString& GetNameString() const { return m_Name; }

private:
    ConstantString m_Name;
};

void RegisterClass_NamedObject();
