// Arbitrary UTF-16 text as a rich text's input: converted to code points with
// escapes and markup on (the line-break and style tags replaced), then every
// tag through the full tag parser over a text's layout state, material slots,
// link records and sprite animator, as a layout pass meets them. Asset names
// find nothing: the resources' load answers null, so rejected tags stay text.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Markup/MarkupParser.h"
#include "Scripts/RichText/Markup/TextInput.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>
#include <vector>

namespace
{
using namespace Scrivo;

// The first input brings up the object model and the managed runtime; later ones reuse them. Each
// input becomes UTF-16 text, the text input turns that into a zero-ended code point buffer, and a
// fresh Layout then receives the tags found in it from left to right. Tags change the shared
// state, so a later tag meets the stacks, links and materials that earlier ones left. Broken
// bounds trap, which the fuzzer reports as a crash.
VorlaEngineScripts::ObjectScript* LoadNothing(DravikString*, DravikObject*)
{
    return nullptr;
}

// The static initializer runs its body once per process. The order matters: classes are registered
// before the message handler and type manager are set up, and the runtime starts before script
// classes and the internal call are added to it.
void Start()
{
    static const bool started = [] {
        InitializeFuzzObjectModel([] { RegisterAllClasses(); });
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        const char* argv[] = {"vorla_fuzz_markupparser"};
        InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
        RegisterEngineScriptClasses();
        RegisterRichTextScriptClasses();
        scripting_add_internal_call<&LoadNothing>("VorlaEngine.Resources::Load(System.String,System.Type)");
        QuietFuzzLog();
        return true;
    }();
    (void)started;
}

DravikArray* NewArray(const char* name)
{
    return dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", name), 16);
}

// A layout state as a text makes it: stacks over managed arrays (kept alive
// by a handle for the input's parse), 32 material slots, links and sprites.
struct Layout
{
    SCV_MarkupState state;
    dynamic_array<MaterialReference> slots{kMemRichText};
    core::hash_map<int32_t, int32_t> lookup{kMemRichText};
    SCV_TextInfo info;
    SCV_SpriteAnimator animator;
    DravikArray* arrays = nullptr;
    uint32_t handle = 0;

    Layout()
    {
        // Ten slots, one for each stack() call below; another managed stack needs a larger array
        // here.
        arrays = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), 10);
        // The handle is not pinned. It roots the outer array, and through it the ten arrays stored
        // there.
        handle = dravik_gchandle_new(reinterpret_cast<DravikObject*>(arrays), false);
        int next = 0;
        auto stack = [&](const char* name) {
            DravikArray* array = NewArray(name);
            dravik_array_data<DravikArray*>(arrays)[next++] = array;
            return array;
        };
        state.m_fontWeightStack = SCV_XmlTagStack<int32_t>(stack("Int32"));
        state.m_lineAlignmentStack = SCV_XmlTagStack<int32_t>(stack("Int32"));
        state.m_actionStack = SCV_XmlTagStack<int32_t>(stack("Int32"));
        state.m_sizeStack = SCV_XmlTagStack<float>(stack("Single"));
        state.m_indentStack = SCV_XmlTagStack<float>(stack("Single"));
        state.m_baselineOffsetStack = SCV_XmlTagStack<float>(stack("Single"));
        // Colours are stored over Int32 arrays, whose four-byte elements match a 32-bit colour.
        state.m_colorStack = SCV_XmlTagStack<Color32Script>(stack("Int32"));
        state.m_underlineColorStack = SCV_XmlTagStack<Color32Script>(stack("Int32"));
        state.m_strikethroughColorStack = SCV_XmlTagStack<Color32Script>(stack("Int32"));
        state.m_highlightColorStack = SCV_XmlTagStack<Color32Script>(stack("Int32"));
        // Gives these stacks a starting value, so a closing tag with no opener has something to
        // fall back to.
        state.m_fontWeightStack.SetDefault(400);
        state.m_sizeStack.SetDefault(state.m_fontSize);
        state.m_colorStack.SetDefault(state.m_markupColor);
        state.m_lineAlignmentStack.SetDefault(kLineAlignLeft);
        state.m_materialReferenceStack.SetDefault(MaterialReference());
        state.m_colorGradientStack.SetDefault(nullptr);
        slots.resize_initialized(32);
        // The state now points into this object's own members, so slots must not be resized
        // afterwards and a Layout must not be copied or moved. A copy would also free the handle
        // twice.
        state.m_materialReferences = std::span<MaterialReference>(slots.data(), slots.size());
        state.m_materialReferenceIndexLookup = &lookup;
        state.m_textInfo = &info;
        state.m_spriteAnimator = &animator;
        state.m_textComponent = this;
        state.m_isParsingText = true;
    }
    ~Layout() { dravik_gchandle_free(handle); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    std::u16string text(size / 2, u'\0');
    // Code units are little-endian: bytes 3C 00 give '<'. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    SCV_TextInput input;
    input.m_inputSource = kTextInputText;
    input.ParseInputText(text.data(), static_cast<int32_t>(text.size()));
    const int32_t count = input.CodePointCount();
    // The count leaves out the ending zero, so it must be below the buffer size and the entry at
    // that index must be zero.
    if (count < 0 || static_cast<size_t>(count) >= input.m_codePointBuffer.size() || input.m_codePointBuffer[count] != 0)
        __builtin_trap();

    Layout layout;
    const int32_t* chars = input.m_codePointBuffer.data();
    // This is the size of the whole buffer, which can exceed the count; the loop below stops at
    // the count, while a tag may be scanned up to this bound.
    const int32_t length = static_cast<int32_t>(input.m_codePointBuffer.size());
    for (int32_t i = 0; i < count; ++i)
    {
        layout.state.m_characterCount = i;
        if (chars[i] != '<')
            continue;
        int32_t end = -1;
        // An accepted tag is skipped whole: for a bold tag at index 0 with end 2, the loop goes on
        // at 3. After a rejected one it moves by one character, so an opener inside the rejected
        // text still gets its turn.
        if (ValidateHtmlTag(layout.state, chars, length, i + 1, end))
        {
            if (end < i + 1 || end >= length)
                __builtin_trap();
            i = end;
        }
    }
    // The link count may not pass the records that are there, or a reader of the links would run
    // off the array.
    if (layout.info.linkCount < 0 || static_cast<size_t>(layout.info.linkCount) > layout.info.linkInfo.size())
        __builtin_trap();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Double backslashes put the escapes into the text as typed characters, so the text input has
    // to translate them itself.
    const char16_t* const seeds[] = {
        u"<b>Wind</b> <i>12.4</i> m/s<br>\\nGust", u"<color=#FF8000>o</color><#F80>x<alpha=#80>y", u"<size=+10>a<size=200%>b</size></size>",
        u"<font=\"Big Font\" material=\"Glow\">f</font><font=default>", u"<sprite=2><sprite anim=\"0,3,12\" tint=1><sprite index=-4>",
        u"<align=center>c</align><x=1 x=1 x=1 x=1 x=1 x=1 x=1 x=1 >", u"<noparse><b></noparse></noparse>",
        u"<link=\"id\">t</link><link=\"a\"><link=\"b\">", u"<style=\"H1\">T</style><gradient=\"Warm\">g</gradient>",
        u"<voffset=1em><indent=15%><line-height=50><mspace=2.5><cspace=-1><pos=10><margin=5><width=80%><rotate=45>",
        u"\\u0041\\U0001F4A8\\\\n<u color=#00FF0080>u</u><s>s</s><mark=#FFFF0040>m</mark><sub>2</sub><sup>3</sup>",
        u"<action=\"go\">a</action><page><nobr>a b</nobr><lowercase>X</lowercase><smallcaps>y</smallcaps>"};
    bool ok = true;
    int i = 0;
    for (const char16_t* seed : seeds)
    {
        std::string bytes;
        for (const char16_t* c = seed; *c != 0; ++c)
        {
            // Low byte first, matching how the fuzzer entry puts code units together.
            bytes.push_back(static_cast<char>(*c & 0xFF));
            bytes.push_back(static_cast<char>(*c >> 8));
        }
        ok = ok && SaveFuzzSeed(folder, "parser-" + std::to_string(i++), bytes);
    }
    return ok;
}
