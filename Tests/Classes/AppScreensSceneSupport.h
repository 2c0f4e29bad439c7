#pragma once
// Writing scenes of the measuring app's screens for whole-player tests: app
// script components, legacy texts on the built-in font and canvas rich texts
// on the settings' default font, both with markup off, images, input
// fields, buttons and toggles, and the stored calls that wire controls to
// screens. Run inside a frame of the booted runtime.
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <initializer_list>

namespace appscreens
{
using playerscene::New;
using playerscene::Scene;

// One stored call of a control: (target, method, mode, argument); modes 1
// none, 3 int, 6 bool.
struct StoredCall
{
    VorlaEngineScripts::ObjectScript* target;
    const char* method;
    int32_t mode;
    int32_t value;
};

inline bool StoreCalls(VorlaEngineScripts::VorlaEventScript* event, std::initializer_list<StoredCall> calls)
{
    using namespace VorlaEngineScripts;
    if (event == nullptr)
        return false;
    for (const StoredCall& c : calls)
    {
        auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
        DravikObject* exception = nullptr;
        dravik_runtime_object_init(&call->header, &exception);
        if (exception != nullptr || call->m_Arguments == nullptr || c.target == nullptr)
            return false;
        call->m_Target = c.target;
        call->m_MethodName = dravik_string_new(c.method);
        call->m_Mode = c.mode;
        call->m_Arguments->m_IntArgument = c.value;
        call->m_Arguments->m_BoolArgument = c.value != 0;
        dravik_list_add(event->base.m_PersistentCalls->m_Calls, call);
    }
    return true;
}

struct AppScene
{
    Scene& scene;
    TextRendering::Font* font;
    // Everything stored hidden; the objects are activated before writing.
    std::vector<GameObject*> hidden = {};
    bool ok = true;

    template<class T>
    T* Check(T* made)
    {
        ok = ok && made != nullptr;
        return made;
    }
    DravikObject* AddAppScript(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(App::AppClass(className));
        scene.scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        scene.objects.push_back(behaviour);
        return Check(reinterpret_cast<DravikObject*>(behaviour->GetInstance()));
    }
    template<class T>
    T* AddScreen(GameObject& go, const char* className)
    {
        return reinterpret_cast<T*>(AddAppScript(go, className));
    }
    GameObject* Add(const char* name, GameObject* parent, float x, float y, float w, float h, bool shown = true)
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        if (!shown)
            hidden.push_back(go);
        return go;
    }
    // A legacy text showing outside text as it is: markup off, no wrapping.
    UIScripts::TextScript* AddText(GameObject* parent, const char* name, float x, float y, float w, float h, int size,
                                   const char* text = "")
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        auto* label = Check(reinterpret_cast<UIScripts::TextScript*>(scene.AddGraphic(*go, "Text", {1, 1, 1, 1})));
        if (label == nullptr)
            return nullptr;
        label->m_FontData->m_Font = reinterpret_cast<VorlaEngineScripts::FontScript*>(Scripting::ScriptingWrapperFor(font));
        label->m_FontData->m_FontSize = size;
        label->m_FontData->m_Alignment = 4;
        label->m_FontData->m_RichText = false;
        label->m_FontData->m_HorizontalOverflow = 1;
        label->m_Text = dravik_string_new(text);
        return label;
    }
    // A canvas rich text showing outside text as it is: markup and escapes
    // off, no wrapping, centred; its font comes from the settings on waking.
    Scrivo::TextScript* AddLabel(GameObject* parent, const char* name, float x, float y, float w, float h, float size, const char* text = "")
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        auto* renderer = New<UI::CanvasRenderer>();
        go->AddComponentInternal(renderer);
        scene.objects.push_back(renderer);
        MonoScript* script = CreateMonoScriptFromScriptingType(Scrivo::ScrivaneUGUIClass());
        scene.scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go->AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        scene.objects.push_back(behaviour);
        auto* label = Check(reinterpret_cast<Scrivo::TextScript*>(behaviour->GetInstance()));
        if (label == nullptr)
            return nullptr;
        label->m_fontSize = label->m_fontSizeBase = size;
        label->m_textAlignment = 514;   // middle centre
        label->m_isAlignmentEnumConverted = true;
        label->m_enableWordWrapping = false;
        label->m_isRichText = false;
        label->m_parseCtrlCharacters = false;
        label->m_text = dravik_string_new(text);
        return label;
    }
    GameObject* AddImage(GameObject* parent, const char* name, float x, float y, float w, float h, VorlaEngineScripts::ColorScript colour,
                         bool shown = true)
    {
        GameObject* go = Add(name, parent, x, y, w, h, shown);
        Check(scene.AddGraphic(*go, "Image", colour));
        return go;
    }
    // An image with a button and its stored calls; stored last, so every
    // target exists.
    GameObject* AddButton(GameObject* parent, const char* name, float x, float y, float w, float h, VorlaEngineScripts::ColorScript colour)
    {
        GameObject* go = AddImage(parent, name, x, y, w, h, colour);
        buttons.push_back(go);
        return go;
    }
    bool Wire(GameObject* button, std::initializer_list<StoredCall> calls)
    {
        auto* b = reinterpret_cast<UIScripts::ButtonScript*>(scene.AddScript(*button, "Button"));
        if (b == nullptr)
            return false;
        b->base.m_Transition = UIScripts::kTransitionNone;
        return StoreCalls(b->m_OnClick, calls);
    }
    // A white field with a black label child; whole numbers or decimals.
    UIScripts::InputFieldScript* AddField(GameObject* parent, const char* name, float x, float y, float w, float h, int32_t contentType)
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        Check(scene.AddGraphic(*go, "Image", {1, 1, 1, 1}));
        auto* field = Check(reinterpret_cast<UIScripts::InputFieldScript*>(scene.AddScript(*go, "InputField")));
        UIScripts::TextScript* label = AddText(go, "Text", 0, 0, w - 20, h - 20, 64);
        if (field == nullptr || label == nullptr)
            return nullptr;
        reinterpret_cast<UIScripts::GraphicScript*>(label)->m_Color = {0, 0, 0, 1};
        label->m_FontData->m_Alignment = 3;
        field->base.m_Transition = UIScripts::kTransitionNone;
        field->m_TextComponent = label;
        field->m_ContentType = contentType;
        field->m_CharacterValidation = contentType == UIScripts::kContentIntegerNumber   ? UIScripts::kValidationInteger
                                       : contentType == UIScripts::kContentDecimalNumber ? UIScripts::kValidationDecimal
                                                                                         : UIScripts::kValidationNone;
        field->m_LineType = UIScripts::kLineSingle;
        field->m_Text = dravik_string_new("");
        return field;
    }
    // A toggle on its own object: a grey box with a green check mark, off.
    UIScripts::ToggleScript* AddToggle(GameObject* parent, const char* name, float x, float y, float size)
    {
        GameObject* go = scene.Add(name, parent, x, y, size, size);
        auto* box = Check(scene.AddGraphic(*go, "Image", {0.5f, 0.5f, 0.5f, 1}));
        GameObject* mark = scene.Add("Checkmark", go, 0, 0, size * 0.6f, size * 0.6f);
        auto* check = Check(scene.AddGraphic(*mark, "Image", {0, 1, 0, 1}));
        auto* toggle = Check(reinterpret_cast<UIScripts::ToggleScript*>(scene.AddScript(*go, "Toggle")));
        if (toggle == nullptr)
            return nullptr;
        toggle->base.m_Transition = UIScripts::kTransitionNone;
        toggle->base.m_TargetGraphic = box;
        toggle->graphic = check;
        toggle->m_IsOn = false;
        return toggle;
    }
    VorlaEngineScripts::GameObjectScript* Handle(GameObject* go)
    {
        return reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(go));
    }
    VorlaEngineScripts::ObjectScript* Target(GameObject* go) { return reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Handle(go)); }
    template<class T>
    static VorlaEngineScripts::ObjectScript* Target(T* component)
    {
        return reinterpret_cast<VorlaEngineScripts::ObjectScript*>(component);
    }
    VorlaEngineScripts::RectTransformScript* Rect(GameObject* go)
    {
        return reinterpret_cast<VorlaEngineScripts::RectTransformScript*>(
            Scripting::ScriptingWrapperFor(go->QueryComponent<Transform>()));
    }

    std::vector<GameObject*> buttons = {};
};

// Writes the scene: every object active, then the hidden ones stored hidden.
inline bool WriteHidden(Scene& scene, const std::vector<GameObject*>& hidden, const std::string& bundle)
{
    for (Object* object : scene.objects)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
            go->Activate();
    for (GameObject* go : hidden)
        go->Deactivate();
    int64_t pathID = 1;
    for (Object* object : scene.scripts)
        scene.writer.AddObject(*object, pathID++);
    for (Object* object : scene.objects)
        scene.writer.AddObject(*object, pathID++);
    return scene.writer.WriteToFile(core::string((bundle + "/Data/level0").c_str()));
}

// A tap of finger 0 at (x, y) points in that frame and the next.
inline std::string Tap(int frame, int x, int y)
{
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " 0 began" + at + std::to_string(frame + 1) + " 0 ended" + at;
}

// The point of canvas (x, y), y up from the centre of the 1125 x 2436 canvas.
inline int PointX(float x)
{
    return static_cast<int>(187.5f + x / 3.0f);
}
inline int PointY(float y)
{
    return static_cast<int>(406.0f - y / 3.0f);
}
} // namespace appscreens
