// Texts a loaded material or shader brings: a stored keyword string, turned
// into a keyword set and back (the joined names give the same set), a tag
// text (its id gives a text equal to it apart from case) and a property
// name (its id gives the same text back).
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const int32_t kTagsBeforeReset = 512;

void EnsureRegistries()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    keywords::Initialize();
    shadertag::Initialize();
    Lumaq::CommonPropertyNames::StaticInitialize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    EnsureRegistries();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text(bytes.c_str());

    ShaderKeywordSet set;
    keywords::StringToKeywordSet(core::string(text.c_str()), set);
    core::string joined;
    keywords::KeywordSetToString(set, joined);
    Check(joined.size() <= text.size() || set.IsEnabled(kMaxShaderKeywords - 1));
    ShaderKeywordSet again;
    keywords::StringToKeywordSet(joined, again);
    Check(again == set);

    // Short texts only: every new text stays registered for the process.
    const std::string name = text.substr(0, 24);
    const ShaderTagID tag = shadertag::GetShaderTagID(core::string(name.c_str()));
    Check((tag.id == 0) == name.empty());
    Check(StrICmp(shadertag::GetShaderTagName(tag).c_str(), name.c_str()) == 0);

    const Lumaq::FastPropertyName property(name.c_str());
    if (name != "<noninit>")
        Check(std::strcmp(property.GetName(), name.c_str()) == 0 || property.IsBuiltin());

    // A tag's name is found by walking every registered tag, so a registry
    // that keeps every text the fuzzer made slows each input down; start a
    // fresh one now and then (the fixed tags get their ids back).
    if (tag.id >= kTagsBeforeReset)
    {
        shadertag::Cleanup();
        shadertag::Initialize();
        Check(shadertag::GetShaderTagID(core::string("LIGHTMODE")) == shadertag::kLightMode);
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "keywords", std::string("  _EMISSION   FOG_LINEAR MY_KEYWORD ")) &&
           SaveFuzzSeed(folder, "tag", std::string("ForwardBase")) &&
           SaveFuzzSeed(folder, "builtin", std::string("_Time")) &&
           SaveFuzzSeed(folder, "noninit", std::string("<noninit>")) &&
           SaveFuzzSeed(folder, "nul", FuzzBytes("_Main\0Tex")) &&
           SaveFuzzSeed(folder, "tabs", std::string("A\tB C\nD"));
}
