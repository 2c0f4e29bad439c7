#pragma once
// The engine object behind text assets that scripts read: a name and the
// script text "m_Script" (UTF-8, string memory label).

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

class TextAsset : public NamedObject
{
    VORLA_DECLARE_OBJECT(TextAsset, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(TextAsset)
public:
    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void ThreadedCleanup() {}

    const core::string& GetText() const { return m_Script; }
    void SetText(const char* text, size_t length) { m_Script.assign(text, length); }
    void SetText(const core::string& text) { m_Script.assign(text.c_str(), text.size()); }

private:
    core::string m_Script;
};

void RegisterClass_TextAsset();
