#pragma once
// A text asset of the shader layer's older program form: the stored fields
// are the text asset's; it adds a second text and a script class name,
// both empty when made. Kept so that data files naming the type load.

#include "Runtime/Scripting/TextAsset.h"

class CGProgram : public TextAsset
{
    VORLA_DECLARE_OBJECT(CGProgram, TextAsset)
    VORLA_DECLARE_SERIALIZE_OBJECT(CGProgram)
public:
    virtual const core::string& GetScriptClassName() const { return m_ScriptClassName; }
    const core::string& GetSecondText() const { return m_SecondText; }

private:
    core::string m_SecondText;
    core::string m_ScriptClassName;
};

void RegisterClass_CGProgram();
