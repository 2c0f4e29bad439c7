// A text and a regular expression typed into the rich-text input field on a
// laid-out canvas text, once through the touch keyboard's synchronisation
// and once in place. Byte 0 picks the content type, byte 1 the line type,
// the validation of a custom field, rich-text editing and the rich-text
// switch, byte 2 the character limit; then the pattern up to the first NUL
// and the text as UTF-16 code units, which byte 2 may also make the field's
// text before the typing starts. In place, control characters move the
// caret, delete, select, press and drag instead of typing. After every
// character both string indices must lie within the text and both caret
// indices within the last layout's records.
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Mono/Coroutine.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Controls/InputFieldEditing.h"
#include "Scripts/RichText/Controls/InputFieldFocus.h"
#include "Scripts/UI/InputField.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTestEnvironment.h"
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
using namespace Scrivo;
using namespace VorlaEngineScripts;

struct Scene : ControlsTests::InputFieldTest
{
    void TestBody() override {}
};

constexpr size_t kMaxCharacters = 64;

// Writes the character at pos itself, upper-cased, and moves pos past it.
char16_t UpperInserting(DravikObject*, DravikString*& text, int32_t& pos, char16_t ch)
{
    std::u16string s(text->chars, size_t(text->length));
    const size_t at = size_t(std::clamp(pos, 0, int32_t(s.size())));
    s.insert(at, 1, char16_t(ch >= u'a' && ch <= u'z' ? ch - 32 : ch));
    text = dravik_string_new_utf16(s.data(), s.size());
    pos = int32_t(at) + 1;
    return ch;
}
const DravikMethodDefinition kValidatorMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&UpperInserting>},
};
const DravikClassDefinition kClasses[] = {
    {"RichTextControlsTests", "FuzzUpperValidator", "Scrivo.SCV_InputValidator", kDravikClassPublic, sizeof(InputValidatorScript), {},
     kValidatorMethods},
};

// The shell's keyboard, as the engine's hooks reach it.
struct Keyboard
{
    std::string text;
    bool active = false, done = false;
} s_Keyboard;

void InstallKeyboard()
{
    KeyboardOnScreenHooks hooks{};
    hooks.create = [](unsigned, int, int, int, int, const char* text, const char*) {
        s_Keyboard.text = text;
        s_Keyboard.active = true;
    };
    hooks.show = [] { s_Keyboard.active = true; };
    hooks.hide = [] { s_Keyboard.active = false; };
    hooks.setText = [](const char* text) { s_Keyboard.text = text; };
    hooks.getText = [] { return s_Keyboard.text.c_str(); };
    hooks.isActive = [] { return int(s_Keyboard.active); };
    hooks.isDone = [] { return int(s_Keyboard.done); };
    hooks.wasCanceled = [] { return 0; };
    SetKeyboardOnScreenHooks(hooks);
}

// The scripts' failures (a bad pattern's argument exception) end the call,
// as the engine's message dispatch does, and the next character goes on.
template<class F>
void Guarded(F&& f)
{
    try
    {
        f();
    }
    catch (const DravikManagedException&)
    {
    }
}

// Dropped keyboards and finished coroutines free their records through
// their wrappers' finalizers, as the player's frames let them.
void CollectDropped()
{
    dravik_gc_collect(dravik_gc_max_generation());
    dravik_gc_wait_for_pending_finalizers();
    Coroutine::ReleaseFinalizedWrappers();
}

void CheckIndices(Scene& scene)
{
    InputFieldScript* f = scene.field;
    if (f->m_Text == nullptr)
        __builtin_trap();
    const int32_t length = f->m_Text->length;
    for (int32_t s : {f->m_StringAnchorIndex, f->m_StringFocusIndex})
        if (s < 0 || s > length)
            __builtin_trap();
    const int32_t lastCaret = std::max(0, scene.Info().characterCount - 1);
    for (int32_t c : {f->m_CaretAnchorIndex, f->m_CaretFocusIndex})
        if (c < 0 || c > lastCaret)
            __builtin_trap();
}

void Frame(Scene& scene)
{
    Guarded([&] { InputFieldLateUpdate(scene.field); });
    Guarded([&] { Scene::Settle(); });
    CheckIndices(scene);
}

void Activate(Scene& scene)
{
    Guarded([&] { InputFieldActivateInputField(scene.field); });
    Frame(scene);
}

// The pointer somewhere over or beside the text, by the character's value.
UIScripts::PointerEventDataScript* PointerAt(Scene& scene, char16_t c, size_t i)
{
    UIScripts::PointerEventDataScript* data = scene.Pointer();
    const Vector3Script origin = TransformGetPosition(&TextRectTransform(scene.text)->base);
    data->position = {origin.x - 120.0f + float((c * 37 + i * 11) % 240), origin.y - 30.0f + float((c * 13 + i * 7) % 60)};
    return data;
}

void InPlaceStep(Scene& scene, char16_t c, size_t i)
{
    InputFieldScript* f = scene.field;
    const bool shift = (c & 1) != 0;
    switch (c)
    {
    case 1: case 2: InputFieldMoveLeft(f, shift, false); break;
    case 3: case 4: InputFieldMoveRight(f, shift, false); break;
    case 5: case 6: InputFieldMoveUp(f, shift); break;
    case 7: case 8: InputFieldMoveDown(f, shift); break;
    case 11: InputFieldBackspace(f); break;
    case 12: InputFieldForwardSpace(f); break;
    case 14: InputFieldSelectAll(f); break;
    case 15: case 16: InputFieldMoveLeft(f, shift, true); break;
    case 17: case 18: InputFieldMoveRight(f, shift, true); break;
    case 19: case 20: InputFieldMoveTextStart(f, shift); break;
    case 21: case 22: InputFieldMoveTextEnd(f, shift); break;
    case 23: case 24: InputFieldMovePageDown(f, shift); break;
    case 25: InputFieldOnPointerDown(f, PointerAt(scene, c, i)); break;
    case 26:
    {
        UIScripts::PointerEventDataScript* drag = PointerAt(scene, c, i);
        InputFieldOnBeginDrag(f, drag);
        InputFieldOnDrag(f, drag);
        InputFieldOnEndDrag(f, drag);
        break;
    }
    case 27: InputFieldDelete(f); break;
    case 28: InputFieldSetStringPosition(f, int32_t(i)); break;
    case 29: InputFieldSetCaretPosition(f, int32_t(i)); break;
    default: InputFieldAppend(f, c); break;
    }
}

// Byte 1: line type (2 bits), rich-text editing, rich text, then the
// validation of a custom field. Byte 2: the limit (5 bits), positions kept
// after the edit, the text set beforehand.
void Configure(Scene& scene, const uint8_t* data, DravikString* pattern, DravikString* initial)
{
    InputFieldScript* f = scene.field;
    Guarded([&] { InputFieldDeactivateInputField(f); });
    // From Custom, so the line type keeps it and the preset is always enforced.
    f->m_ContentType = kInputContentCustom;
    f->m_InputType = kInputTypeStandard;
    f->m_CharacterValidation = kValidateNone;
    f->m_ReadOnly = false;
    InputFieldSetLineType(f, (data[1] & 3) % 3);
    InputFieldSetContentType(f, data[0] % 10);
    f->m_isRichTextEditingAllowed = (data[1] & 4) != 0;
    InputFieldSetRichText(f, (data[1] & 8) != 0);
    if (f->m_ContentType == kInputContentCustom)
        f->m_CharacterValidation = (data[1] >> 4) % 9;
    f->m_RegexValue = pattern;
    InputFieldSetCharacterLimit(f, (data[2] & 31) % 24);
    f->m_ResetOnDeActivation = (data[2] & 32) == 0;
    // The setter applies neither validation nor limit: the typing starts
    // from a text the field would not have taken.
    Guarded([&] { InputFieldSetText(f, (data[2] & 64) != 0 ? initial : dravik_string_empty()); });
    Scene::Settle();
}
} // namespace

// The scene makes its own script manager after the environment boots.
TEST(RichTextInputFieldFuzzStartUp, Boots) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    if (size < 3 || !BootTestEnvironmentOnce("vorla_fuzz_richtextinputfield", "RichTextInputFieldFuzzStartUp.*"))
        return 0;
    static Scene* scene = [] {
        auto* made = new Scene();
        made->SetUp();
        ControlsTests::EnsureControlClasses(kClasses);
        made->NewEventSystem();
        InstallKeyboard();
        made->Build(u"", 200.0f, 36.0f);
        SetIsWorldPlaying(true);
        // The field's event record is held only from the collector's heap,
        // which the leak checker does not scan.
        static void* const keyEventRecord = made->field->m_KeyEvent->m_Ptr;
        (void)keyEventRecord;
        made->field->m_InputValidator = reinterpret_cast<InputValidatorScript*>(
            CreateScriptableObjectInstance(dravik_class_get_type_object(ControlsTests::ControlTestClass("FuzzUpperValidator"))));
        // Torn down before the leak check at exit, as the layout harness does.
        std::atexit([] {
            SetIsWorldPlaying(false);
            SetKeyboardOnScreenHooks({});
            // Nothing keeps the last coroutines' wrappers from their finalizers.
            scene->field->m_BlinkRoutine = scene->field->m_DragRoutine = nullptr;
            scene->TearDown();
            CollectDropped();
        });
        return made;
    }();

    const uint8_t* end = data + size;
    const uint8_t* nul = std::find(data + 3, end, uint8_t(0));
    DravikString* pattern = dravik_string_new_len(reinterpret_cast<const char*>(data + 3), uint32_t(nul - (data + 3)));
    std::u16string text;
    for (const uint8_t* p = nul == end ? end : nul + 1; p + 1 < end && text.size() < kMaxCharacters; p += 2)
        text.push_back(char16_t(p[0] | (p[1] << 8)));
    DravikString* initial = dravik_string_new_utf16(text.data(), text.size());

    // The touch keyboard: its whole text grows by one character a frame.
    UIScripts::SetInputFieldKeyboardSupportedForTests(1);
    Configure(*scene, data, pattern, initial);
    s_Keyboard = Keyboard{};
    Activate(*scene);
    for (char16_t c : text)
    {
        if (!scene->field->m_HasFocus)
            Activate(*scene);
        std::u16string typed;
        if (DravikString* shown = dravik_string_new(s_Keyboard.text.c_str()))
            typed.assign(shown->chars, size_t(shown->length));
        typed.push_back(c);
        DravikString* next = dravik_string_new_utf16(typed.data(), typed.size());
        s_Keyboard.text = dravik_string_to_utf8(next);
        Frame(*scene);
    }
    s_Keyboard.done = true;
    Frame(*scene);

    // In place: each character typed or, for a control character, an edit.
    UIScripts::SetInputFieldKeyboardSupportedForTests(0);
    Configure(*scene, data, pattern, initial);
    Activate(*scene);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!scene->field->m_HasFocus)
            Activate(*scene);
        Guarded([&] { InPlaceStep(*scene, text[i], i); });
        Guarded([&] { InputFieldUpdateLabel(scene->field); });
        Guarded([&] { Scene::Settle(); });
        CheckIndices(*scene);
    }
    Guarded([&] { InputFieldDeactivateInputField(scene->field); });
    CheckIndices(*scene);
    UIScripts::SetInputFieldKeyboardSupportedForTests(-1);
    CollectDropped();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const struct
    {
        uint8_t contentType, flags, limit;
        const char* pattern;
        const char16_t* text;
    } seeds[] = {
        {kInputContentPlain, 0x0C, 0, "", u"hello world"},
        {kInputContentDecimal, 0x04, 0, "", u"4a8.5.1"},
        {kInputContentInteger, 0x04, 5, "", u"-12-3456"},
        {kInputContentPersonName, 0x04, 0, "", u"jo o'neil  x'y"},
        {kInputContentEmail, 0x04, 0, "", u"a..b@@c.d!#"},
        {kInputContentPassword, 0x04, 4, "", u"secret"},
        {kInputContentPinCode, 0x04, 0, "", u"12ab34"},
        {kInputContentAlphanumeric, 0x04, 0, "", u"a_b-C9"},
        {kInputContentCustom, 0x64, 0, "[0-9a]", u"a1b2c3"},    // Regex
        {kInputContentCustom, 0x64, 0, "(", u"bad pattern"},    // Regex, invalid
        {kInputContentCustom, 0x84, 0, "", u"upper me"},        // custom validator
        {kInputContentPlain, 0x0D, 0, "", u"<b>bold</b>\nline\x01\x02\x03\x0B\x0E\x0C"},
        {kInputContentPlain, 0x0E, 0, "", u"one\ntwo\nthree\x05\x06\x07\x08\x17\x18"},
        {kInputContentPlain, 0x00, 0, "", u"<i>rich</i>\x0F\x10\x11\x12\x13\x14\x15\x16\x1B\x0B"},
        {kInputContentPlain, 0x0C, 3, "", u"abcdef\x19\x1A\x1C\x1D\x19\x1A"},
        {kInputContentCustom, 0x65, 0x60, "(", u"kept\nafter"},   // bad pattern over a set text, positions kept
        {kInputContentInteger, 0x05, 0x62, "", u"x-12\n3"},
    };
    bool ok = true;
    int i = 0;
    for (const auto& seed : seeds)
    {
        std::string bytes;
        bytes.push_back(static_cast<char>(seed.contentType));
        bytes.push_back(static_cast<char>(seed.flags));
        bytes.push_back(static_cast<char>(seed.limit));
        bytes += seed.pattern;
        bytes.push_back('\0');
        for (const char16_t* c = seed.text; *c != 0; ++c)
        {
            bytes.push_back(static_cast<char>(*c & 0xFF));
            bytes.push_back(static_cast<char>(*c >> 8));
        }
        ok = ok && SaveFuzzSeed(folder, "field-" + std::to_string(i++), bytes);
    }
    return ok;
}
