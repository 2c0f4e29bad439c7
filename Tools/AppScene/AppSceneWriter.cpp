/*
 * Builds the game objects, components and script records of a scene from parsed statements, and
 * stops at the first one that fails, with its file and line in the error text. A builder makes two
 * passes: the first creates objects and components, the second sets fields and stores event calls
 * on them. What is built goes into the caller's scene in creation order, while a map from full
 * path to object lets later statements find it. Script fields are found by name in the runtime's
 * class data and written straight into the script object's memory. Because of the passes, a value
 * or call may name an object declared further down, but a parent must stand above its children.
 */
#include "Tools/AppScene/AppSceneWriter.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace appscene
{
namespace
{
// The screens' size in points; the canvases scale it to the screen.
constexpr float kReferenceWidth = 375, kReferenceHeight = 812;
// The scaler's mode that matches the reference to the screen's size.
constexpr int32_t kScaleWithScreenSize = 1;
// Button labels: white, middle-centre.
constexpr int32_t kButtonLabelSize = 12, kMiddleCentre = 4;
// Four floats in the order red, green, blue, alpha, the same layout that Colour fills and SetRaw
// copies into m_Color.
constexpr float kWhite[4] = {1, 1, 1, 1};
// Stored call modes: the event's arguments, none, an int, a float, a
// string, a bool.
constexpr int32_t kCallEventDefined = 0, kCallVoid = 1, kCallInt = 3, kCallFloat = 4, kCallString = 5, kCallBool = 6;
// The error text for an argument that fits none of the forms; it replaces the narrower message
// Integer or Number may have left.
constexpr const char* kArgumentForms = "an argument is int N, bool B, float F, a quoted text or event";
// The field flag of statics, which a scene does not store.
constexpr uint32_t kTypeFieldStatic = 0x10;
// A legacy text's anchor (0 upper left ... 8 lower right, rows of three) as
// a rich text's alignment: the vertical part (top, middle, bottom) and the
// horizontal one (left, centre, right).
constexpr int32_t kAnchorCount = 9;
// Indexed by anchor / 3. For example anchor 5 is row 1 and column 2, so 512 | 4 = 516, the middle
// right.
constexpr int32_t kRichTextVertical[3] = {256, 512, 1024};
// Indexed by anchor % 3 and joined to the vertical bit with an or, so each alignment has one bit
// from either table.
constexpr int32_t kRichTextHorizontal[3] = {1, 2, 4};

// Makes an engine object of the given type with its defaults. The caller attaches it to a game
// object and lists it in the scene; neither happens here.
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes before the caller sets anything, so it cannot wipe a value taken from a
    // statement.
    object->Reset();
    return object;
}

// Holds the state of one build. Methods that can fail return false or null after Fail has written
// the reason, so a caller passes the failure on without a message of its own. Pointers in the maps
// refer to objects that are also listed in the scene.
class Builder
{
public:
    // The font list, the clip map and the audio callback are kept as references, so the SceneFonts
    // passed in must outlive the builder.
    Builder(const SceneFonts& fonts, BuiltScene& scene, std::string& error)
        : m_Font(fonts.builtin), m_RichTextFonts(fonts.richText), m_Clips(fonts.clips), m_AddAudioSource(fonts.addAudioSource),
          m_Scene(scene), m_Error(error)
    {
    }

    // Runs both passes and then the active flags. On failure it returns at once: the scene keeps
    // what was made up to then, and the active flags are not set.
    bool Run(const std::vector<Statement>& statements)
    {
        // Objects first, so that fields and calls may name any of them.
        for (const Statement& s : statements)
            if (IsObjectStatement(s.keyword) && !Object(s))
                return false;
        // Whatever the first pass skipped comes here, so a misspelt keyword is reported after the
        // object statements have gone through.
        for (const Statement& s : statements)
            if (!IsObjectStatement(s.keyword) && !Wire(s))
                return false;
        // Stored active, as a scene's objects are: loading activates them.
        for (auto& [path, go] : m_Objects)
            go->SetStoredActive(m_Hidden.count(path) == 0);
        // A path marked hidden at any point of the first pass is stored inactive, wherever its
        // statement stood.
        return true;
    }

private:
    // Must agree with the branches of Object. A keyword missing here goes to Wire and is refused
    // as unknown; one listed here without a branch there would be treated as a component
    // statement.
    static bool IsObjectStatement(const std::string& keyword)
    {
        return keyword == "canvas" || keyword == "plain" || keyword == "object" || keyword == "stretch" || keyword == "hidden" ||
               keyword == "image" || keyword == "text" || keyword == "richtext" || keyword == "button" || keyword == "component" ||
               keyword == "anchors" || keyword == "rawimage" || keyword == "audiosource";
    }

    // Returns false so that callers can write return Fail(...); those that return a pointer add a
    // comma and nullptr. A later call overwrites the earlier message, so the last reason is the
    // one reported.
    bool Fail(const Statement& s, const std::string& why)
    {
        m_Error = s.file + " line " + std::to_string(s.line) + ": " + why;
        return false;
    }

    // Checks the number of words after the keyword, both bounds included. It has to pass before a
    // statement's words are indexed. With bounds 8 and 11, seven words give "takes 8 to 11 words,
    // not 7"; with equal bounds the range is left out.
    bool Words(const Statement& s, size_t least, size_t most)
    {
        if (s.words.size() >= least && s.words.size() <= most)
            return true;
        return Fail(s, s.keyword + " takes " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) +
                           " words, not " + std::to_string(s.words.size()));
    }

    // Reads a float and accepts it when the whole word was used, so "12px" is refused. The output
    // is written even when the result is false.
    bool Number(const Statement& s, const std::string& word, float& out)
    {
        char* end = nullptr;
        out = std::strtof(word.c_str(), &end);
        // An empty word also ends where it starts, hence its own test. The comparison of out with
        // itself is false for a NaN, which strtof would accept as the word "nan".
        if (!word.empty() && end == word.c_str() + word.size() && out == out)
            return true;
        return Fail(s, "not a number: " + word);
    }

    // Reads a decimal whole number. Unlike Number it leaves the output alone on failure. "007"
    // gives 7, while "0x10" and "1.5" stop early and are refused.
    bool Integer(const Statement& s, const std::string& word, int32_t& out)
    {
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        // The range is tested on the wider value, before the cast to 32 bits.
        if (!word.empty() && end == word.c_str() + word.size() && value >= INT32_MIN && value <= INT32_MAX)
        {
            out = int32_t(value);
            return true;
        }
        return Fail(s, "not a whole number: " + word);
    }

    // Looks up the full path as written in the statements and sets no error, so it also serves to
    // test that a path is still free. Existing is the form that reports a missing object.
    GameObject* Find(const std::string& path) const
    {
        auto it = m_Objects.find(path);
        return it == m_Objects.end() ? nullptr : it->second;
    }

    // Creates a game object with its transform, links it to its parent and registers it.
    // "Main/Panel/Title" needs "Main/Panel" to exist already and gets the name "Title"; a path
    // without a slash makes a root.
    GameObject* NewObject(const Statement& s, const std::string& path, bool rect)
    {
        // Every part between slashes must have characters, since the last one becomes the object's
        // name and the rest must match a registered path.
        if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
            return Fail(s, "not a path: " + path), nullptr;
        if (Find(path) != nullptr)
            return Fail(s, "a second object " + path), nullptr;
        const size_t slash = path.rfind('/');
        GameObject* parent = nullptr;
        if (slash != std::string::npos && (parent = Find(path.substr(0, slash))) == nullptr)
            return Fail(s, "no parent for " + path), nullptr;
        // A plain transform is refused below a parent, so what hangs under another object has a
        // rect transform.
        if (parent != nullptr && !rect)
            return Fail(s, "a plain object is a root: " + path), nullptr;
        GameObject* go = New<GameObject>();
        // The object carries its last path part alone. Siblings in different branches may share a
        // name, because lookups here go by the full path.
        go->SetName(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
        Transform* transform = rect ? New<UI::RectTransform>() : New<Transform>();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        // Object first, then its transform; components added later follow. As a parent is made
        // before its children, it also comes before them in this list.
        m_Scene.objects.push_back(go);
        m_Scene.objects.push_back(transform);
        // From here on other statements can find the object, and a second one with this path is
        // refused.
        m_Objects[path] = go;
        return go;
    }

    // Find for statements that need the object: a missing one is reported here, so callers just
    // return on null.
    GameObject* Existing(const Statement& s, const std::string& path)
    {
        GameObject* go = Find(path);
        if (go == nullptr)
            Fail(s, "no object " + path);
        return go;
    }

    // The app's classes are asked first, then the rich text ones, then the UI ones. If a name is
    // known to more than one, the earlier answer is used.
    DravikClass* ScriptClass(const std::string& name)
    {
        if (DravikClass* app = App::AppClass(name.c_str()))
            return app;
        if (DravikClass* richText = Scrivo::RichTextClass(name.c_str()))
            return richText;
        return UIScripts::UIClass(name.c_str());
    }

    // Adds a script component of the named class and returns its script object, whose fields the
    // callers then fill. Null means that the error is already set.
    DravikObject* AddScript(const Statement& s, GameObject& go, const std::string& className)
    {
        DravikClass* klass = ScriptClass(className);
        if (klass == nullptr)
            return Fail(s, "no script class " + className), nullptr;
        // One script record serves all components of a class: two images in a scene share a single
        // "Image" record, listed once in the scene's scripts.
        auto found = m_Scripts.find(className);
        MonoScript* script = found != m_Scripts.end() ? found->second : nullptr;
        if (script == nullptr)
        {
            script = CreateMonoScriptFromScriptingType(klass);
            if (script == nullptr)
                return Fail(s, "no script record for " + className), nullptr;
            m_Scripts[className] = script;
            m_Scene.scripts.push_back(script);
        }
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        // The script is set before the instance is asked for, as it is what tells the component
        // which class its object has.
        behaviour->SetScript(PPtr<MonoScript>(script));
        m_Scene.objects.push_back(behaviour);
        DravikObject* instance = reinterpret_cast<DravikObject*>(behaviour->GetInstance());
        if (instance == nullptr)
            Fail(s, "no script object for " + className);
        return instance;
    }

    // For scripts that draw on a canvas. The renderer is added first and so stands before the
    // script in the object's component order.
    DravikObject* AddGraphic(const Statement& s, GameObject& go, const char* className)
    {
        UI::CanvasRenderer* renderer = New<UI::CanvasRenderer>();
        go.AddComponentInternal(renderer);
        m_Scene.objects.push_back(renderer);
        return AddScript(s, go, className);
    }

    // Reads words first to first + 3 as red, green, blue and alpha. The caller must have checked
    // that they exist; a failure may leave the array partly filled.
    bool Colour(const Statement& s, size_t first, float (&colour)[4])
    {
        for (int i = 0; i < 4; ++i)
            if (!Number(s, s.words[first + i], colour[i]))
                return false;
        return true;
    }

    // Copies the four floats, 16 bytes, over the m_Color field in one piece, which relies on the
    // field holding them in this same order.
    bool SetColour(const Statement& s, DravikObject* graphic, size_t first)
    {
        float colour[4];
        return Colour(s, first, colour) && SetRaw(s, graphic, "m_Color", colour, sizeof(colour));
    }

    // object PATH X Y W H
    GameObject* NewRect(const Statement& s)
    {
        // The numbers are read before the object is made, so a bad one creates nothing. The button
        // statement has its rect in the same words 1 to 4 and shares this method.
        float v[4];
        for (int i = 0; i < 4; ++i)
            if (!Number(s, s.words[1 + i], v[i]))
                return nullptr;
        // Roots come from the canvas and plain statements; a rect made here is placed relative to
        // a parent.
        if (s.words[0].find('/') == std::string::npos)
            return Fail(s, "an object has a parent: " + s.words[0]), nullptr;
        GameObject* go = NewObject(s, s.words[0], true);
        if (go == nullptr)
            return nullptr;
        UI::RectTransform* rect = go->QueryComponent<UI::RectTransform>();
        rect->SetAnchoredPosition(Vector2f(v[0], v[1]));
        rect->SetSizeDelta(Vector2f(v[2], v[3]));
        return go;
    }

    // With the anchors in the parent's corners the size counts as a difference from the parent's,
    // so zero makes the rect fill it exactly. A position and size given earlier are overwritten.
    static void Stretch(UI::RectTransform& rect)
    {
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetAnchoredPosition(Vector2f(0, 0));
        rect.SetSizeDelta(Vector2f(0, 0));
    }

    // A canvas text in the built-in font with markup off: names from
    // outside are shown as they come.
    bool AddText(const Statement& s, GameObject& go, int32_t size, int32_t alignment, const float (&colour)[4], const std::string& value)
    {
        // Tested before anything is added, so that the missing font is the reported reason.
        if (m_Font == nullptr)
            return Fail(s, "no built-in font for " + s.keyword);
        DravikObject* text = AddGraphic(s, go, "Text");
        DravikObject* fontData = nullptr;
        // The colour belongs to the text itself, but the font, size, alignment and markup flag
        // live in the separate font data object, which Reach fetches.
        if (text == nullptr || !SetRaw(s, text, "m_Color", colour, sizeof(colour)) || !Reach(s, text, "m_FontData", fontData))
            return false;
        // The field holds a script-side reference, so the native font goes in through its
        // scripting wrapper.
        DravikObject* font = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(m_Font));
        const bool markup = false;
        DravikString* string = dravik_string_new(value.c_str());
        // For the font and the string the pointer itself is copied, hence the address of the
        // variable and the size of a pointer. The chain stops at the first field that is not
        // found, and that name ends up in the error.
        return SetRaw(s, fontData, "m_Font", &font, sizeof(font)) && SetRaw(s, fontData, "m_FontSize", &size, sizeof(size)) &&
               SetRaw(s, fontData, "m_Alignment", &alignment, sizeof(alignment)) &&
               SetRaw(s, fontData, "m_RichText", &markup, sizeof(markup)) && SetRaw(s, text, "m_Text", &string, sizeof(string));
    }

    // The script object of the built rich-text font asset of that name.
    Scrivo::FontAssetScript* RichTextFont(const Statement& s, const std::string& name)
    {
        // Empty entries and assets without a name are passed over, and the first asset with the
        // name decides: if it turns out not to be a font, the search does not go on.
        for (MonoBehaviour* asset : m_RichTextFonts)
            if (asset != nullptr && asset->GetName() != nullptr && name == asset->GetName())
            {
                auto* instance = reinterpret_cast<DravikObject*>(asset->GetInstance());
                // The list holds script components of no fixed class, so the class is checked
                // before the cast to a font asset below.
                DravikClass* fontClass = Scrivo::RichTextClass("SCV_FontAsset");
                if (instance == nullptr || fontClass == nullptr ||
                    !dravik_class_is_assignable_from(fontClass, dravik_object_get_class(instance)))
                    return Fail(s, "\"" + name + "\" is not a font asset"), nullptr;
                return reinterpret_cast<Scrivo::FontAssetScript*>(instance);
            }
        return Fail(s, "no built font asset \"" + name + "\""), nullptr;
    }

    // A canvas rich text wrapping inside its rect; without markup, tags and
    // escapes are shown as the characters they are. Without a font stored,
    // on waking it takes the settings' default font; either way that font's
    // material. (The data builder lists a stored font, in the resources file,
    // in the shared assets' preload data, so it is loaded as an asset first.)
    bool AddRichText(const Statement& s, GameObject& go, float size, int32_t anchor, const float (&colour)[4], const std::string& value,
                     bool markup, Scrivo::FontAssetScript* font)
    {
        // This class has a matching structure, so its fields are set directly instead of by name
        // through SetRaw.
        auto* text = reinterpret_cast<Scrivo::TextScript*>(AddGraphic(s, go, "ScrivaneUGUI"));
        if (text == nullptr)
            return false;
        // May be null, when the statement names no font.
        text->m_fontAsset = font;
        text->m_fontSize = text->m_fontSizeBase = size;
        // The anchor must be 0 to 8, which the caller has checked. Anchor 0 gives 256 | 1 = 257,
        // the upper left; anchor 4 gives 512 | 2 = 514, the centre.
        text->m_textAlignment = kRichTextVertical[anchor / 3] | kRichTextHorizontal[anchor % 3];
        text->m_isAlignmentEnumConverted = true;
        text->m_enableWordWrapping = true;
        text->m_enableKerning = true;
        text->m_isRichText = markup;
        text->m_parseCtrlCharacters = markup;
        text->m_fontColor = {colour[0], colour[1], colour[2], colour[3]};
        // Derived from the float colour, so it has to follow the line that sets it; the two fields
        // then hold the same colour.
        text->m_fontColor32 = VorlaEngineScripts::ColorToColor32(text->m_fontColor);
        text->m_text = dravik_string_new(value.c_str());
        return true;
    }

    // Carries out one statement of the first pass. Canvas, plain, object and button create their
    // object; the other keywords need one made by an earlier statement and add to it or change it.
    bool Object(const Statement& s)
    {
        const std::string& k = s.keyword;
        if (k == "canvas")
        {
            int32_t order = 0;
            // The second word is the sorting order, a whole number that may be negative.
            if (!Words(s, 2, 2) || !Integer(s, s.words[1], order))
                return false;
            GameObject* go = NewObject(s, s.words[0], true);
            if (go == nullptr || s.words[0].find('/') != std::string::npos)
                return go == nullptr ? false : Fail(s, "a canvas is a root: " + s.words[0]);
            UI::Canvas* canvas = New<UI::Canvas>();
            go->AddComponentInternal(canvas);
            canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
            canvas->SetSortingOrder(order);
            m_Scene.objects.push_back(canvas);
            DravikObject* scaler = AddScript(s, *go, "CanvasScaler");
            if (scaler == nullptr || AddScript(s, *go, "GraphicRaycaster") == nullptr)
                return false;
            // Two floats next to each other, copied as the width and height of the scaler's
            // resolution field.
            const float reference[2] = {kReferenceWidth, kReferenceHeight};
            return SetRaw(s, scaler, "m_UiScaleMode", &kScaleWithScreenSize, sizeof(int32_t)) &&
                   SetRaw(s, scaler, "m_ReferenceResolution", reference, sizeof(reference));
        }
        if (k == "plain")
            return Words(s, 1, 1) && NewObject(s, s.words[0], false) != nullptr;
        if (k == "object")
            return Words(s, 5, 5) && NewRect(s) != nullptr;
        if (k == "button")
        {
            // A rect with an image, a button and a centred label filling it.
            if (!Words(s, 10, 10))
                return false;
            if (!s.quoted[9])
                return Fail(s, "a label is quoted");
            GameObject* go = NewRect(s);
            DravikObject* image = go != nullptr ? AddGraphic(s, *go, "Image") : nullptr;
            // If the rect failed, the image is null too and the test ends before the object
            // pointer is used.
            if (image == nullptr || !SetColour(s, image, 5) || AddScript(s, *go, "Button") == nullptr)
                return false;
            // The label is registered like any other object. Under a button Main/Play, later
            // statements can name Main/Play/Label, and declaring that path again is refused.
            GameObject* label = NewObject(s, s.words[0] + "/Label", true);
            if (label == nullptr)
                return false;
            Stretch(*label->QueryComponent<UI::RectTransform>());
            return AddText(s, *label, kButtonLabelSize, kMiddleCentre, kWhite, s.words[9]);
        }
        // A loose check that the path word exists before it is read; the branches below test their
        // exact counts.
        if (!Words(s, 1, 64))
            return false;
        GameObject* go = Existing(s, s.words[0]);
        if (go == nullptr)
            return false;
        if (k == "stretch")
        {
            UI::RectTransform* rect = go->QueryComponent<UI::RectTransform>();
            // When there is a rect, the failure came from Words, which has set its message, so
            // Fail is not called over it. A plain object has no rect and is refused here.
            if (!Words(s, 1, 1) || rect == nullptr)
                return rect == nullptr ? Fail(s, "no rect on " + s.words[0]) : false;
            Stretch(*rect);
            return true;
        }
        if (k == "anchors")
        {
            // The position and size stay as given, now from the new anchors.
            UI::RectTransform* rect = go->QueryComponent<UI::RectTransform>();
            float v[6];
            if (!Words(s, 7, 7) || rect == nullptr)
                return rect == nullptr ? Fail(s, "no rect on " + s.words[0]) : false;
            // In order: minimum anchor x and y, maximum anchor x and y, pivot x and y. All six are
            // read before the rect is touched.
            for (int i = 0; i < 6; ++i)
                if (!Number(s, s.words[1 + i], v[i]))
                    return false;
            rect->SetAnchorMin(Vector2f(v[0], v[1]));
            rect->SetAnchorMax(Vector2f(v[2], v[3]));
            rect->SetPivot(Vector2f(v[4], v[5]));
            return true;
        }
        if (k == "hidden")
        {
            // Just noted here, as Run sets the active flags at the end. Hiding the same path twice
            // changes nothing.
            m_Hidden[s.words[0]] = true;
            return Words(s, 1, 1);
        }
        if (k == "image")
        {
            // The count is tested first because SetColour reads words 1 to 4. The image goes onto
            // the existing object, whose rect is not changed.
            DravikObject* image = Words(s, 5, 5) ? AddGraphic(s, *go, "Image") : nullptr;
            return image != nullptr && SetColour(s, image, 1);
        }
        if (k == "rawimage")
        {
            DravikObject* image = Words(s, 5, 5) ? AddGraphic(s, *go, "RawImage") : nullptr;
            return image != nullptr && SetColour(s, image, 1);
        }
        if (k == "audiosource")
        {
            ::Object* clip = Words(s, 2, 2) ? Clip(s, s.words[1], s.quoted[1]) : nullptr;
            if (clip == nullptr)
                return false;
            // The callback may be empty, which counts as a failure. The builder does not attach
            // the source itself, it just lists what it gets back.
            Vorla::Component* source = m_AddAudioSource ? m_AddAudioSource(*go, *clip) : nullptr;
            if (source == nullptr)
                return Fail(s, "no audio source on " + s.words[0]);
            m_Scene.objects.push_back(source);
            return true;
        }
        if (k == "text")
        {
            int32_t size = 0, alignment = 0;
            float colour[4];
            // The words are the path, size, alignment, four colour parts and the quoted text, so
            // the colour starts at word 3 and the text is word 7. The size is a whole number here,
            // unlike that of a rich text.
            if (!Words(s, 8, 8) || !Integer(s, s.words[1], size) || !Integer(s, s.words[2], alignment) || !Colour(s, 3, colour))
                return false;
            if (!s.quoted[7])
                return Fail(s, "a text is quoted");
            return AddText(s, *go, size, alignment, colour, s.words[7]);
        }
        if (k == "richtext")
        {
            int32_t anchor = 0;
            float size = 0, colour[4];
            if (!Words(s, 8, 11) || !Number(s, s.words[1], size) || !Integer(s, s.words[2], anchor) || !Colour(s, 3, colour))
                return false;
            // The size may have a fraction, such as 13.5, but zero and below are refused.
            if (size <= 0)
                return Fail(s, "a size is above 0: " + s.words[1]);
            // Keeps the index within the two alignment tables: 9 / 3 would be 3, past the last
            // row.
            if (anchor < 0 || anchor >= kAnchorCount)
                return Fail(s, "an alignment is 0 to 8: " + s.words[2]);
            if (!s.quoted[7])
                return Fail(s, "a text is quoted");
            // After the text, in either order: markup, and font "NAME".
            bool markup = false;
            Scrivo::FontAssetScript* font = nullptr;
            // For the words ... "Hi" font "Title" markup, word 8 is font, word 9 its name and word
            // 10 markup, which makes the largest count of 11. A repeated option fails its test and
            // falls to the error at the end.
            for (size_t i = 8; i < s.words.size(); ++i)
            {
                const std::string& word = s.words[i];
                if (!s.quoted[i] && word == "markup" && !markup)
                    markup = true;
                else if (!s.quoted[i] && word == "font" && font == nullptr)
                {
                    // The name must follow at once and in quotes, so that a font called markup
                    // cannot be mistaken for the option.
                    if (i + 1 == s.words.size() || !s.quoted[i + 1])
                        return Fail(s, "a font is named in quotes after font");
                    // The step of the index takes the name as well, and the loop goes on after it.
                    if ((font = RichTextFont(s, s.words[++i])) == nullptr)
                        return false;
                }
                else
                    return Fail(s, "after the text only markup and font \"NAME\", once each: " + word);
            }
            return AddRichText(s, *go, size, anchor, colour, s.words[7], markup, font);
        }
        // component
        return Words(s, 2, 2) && AddScript(s, *go, s.words[1]) != nullptr;
    }

    // The component of the class on the object: a script component by its
    // class name, else a native one by its type name; its script object.
    DravikObject* ComponentOn(GameObject& go, const std::string& className)
    {
        // Goes through the components in order and returns the first match. Names are compared
        // exactly, so a component is not found under its base class's name. Null sets no error;
        // the callers word it for their statement.
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Vorla::Component* component = go.GetComponentPtrAtIndex(i);
            if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component))
            {
                // A script component is matched by its script's class name alone, not by the
                // native type name it shares with other scripts.
                MonoScript* script = behaviour->GetScript();
                if (script != nullptr && script->GetScriptClassName() == className.c_str())
                    return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
            }
            else if (className == component->GetType()->GetName())
                return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(component));
        }
        return nullptr;
    }

    // "clip:NAME": the app's audio clip of that name.
    ::Object* Clip(const Statement& s, const std::string& word, bool quoted)
    {
        // "clip:Click" looks up "Click". The prefix must be unquoted, which keeps a quoted text
        // that starts the same way from being taken for a clip.
        const std::string prefix = "clip:";
        if (quoted || word.compare(0, prefix.size(), prefix) != 0)
            return Fail(s, "not a clip: " + word), nullptr;
        // A name that is in the map without a clip is treated like an unknown one.
        auto found = m_Clips.find(word.substr(prefix.size()));
        if (found == m_Clips.end() || found->second == nullptr)
            return Fail(s, "no clip " + word.substr(prefix.size())), nullptr;
        return found->second;
    }

    // "@PATH" or "@PATH:CLASS".
    bool Reference(const Statement& s, const std::string& word, DravikObject*& out)
    {
        // An @ alone names nothing, so at least one character must follow it.
        if (word.size() < 2 || word[0] != '@')
            return Fail(s, "not a reference: " + word);
        // The first colon divides path and class: in "@Main/Play:Button" it is at index 10, which
        // gives the path "Main/Play" and the class "Button". Without a colon the reference is to
        // the game object itself.
        const size_t colon = word.find(':');
        GameObject* go = Existing(s, word.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        if (go == nullptr)
            return false;
        out = colon == std::string::npos ? reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(go))
                                         : ComponentOn(*go, word.substr(colon + 1));
        return out != nullptr || Fail(s, "no " + word.substr(colon + 1) + " on " + word.substr(1, colon - 1));
    }

    // Finds the field by name and copies the bytes to its offset from the start of the object. The
    // type is not compared, so the caller must pass a value of the field's own type and size; for
    // a reference that is the address of the pointer.
    bool SetRaw(const Statement& s, DravikObject* object, const char* name, const void* value, size_t size)
    {
        DravikField* field = dravik_class_get_field_from_name(dravik_object_get_class(object), name);
        if (field == nullptr)
            return Fail(s, std::string("no field ") + name);
        std::memcpy(reinterpret_cast<char*>(object) + dravik_field_get_offset(field), value, size);
        return true;
    }

    // The object a reference-type field holds (made with its defaults when null).
    bool Reach(const Statement& s, DravikObject* object, const std::string& name, DravikObject*& out)
    {
        // Fields of other types, such as strings, arrays and structs, are refused, since there is
        // no object of a class to go on from. Nothing is created here: a null field is an error.
        DravikField* field = dravik_class_get_field_from_name(dravik_object_get_class(object), name.c_str());
        if (field == nullptr || dravik_type_get_type(dravik_field_get_type(field)) != kDravikTypeClass)
            return Fail(s, "no object field " + name);
        dravik_field_get_value(object, field, &out);
        return out != nullptr || Fail(s, "the field " + name + " holds nothing");
    }

    // One value of the field's type at the address.
    bool Value(const Statement& s, DravikType* type, size_t index, void* at)
    {
        // Parses one word by the field's type and writes it. The address must have room for that
        // type. Set uses this for single values and for the elements of arrays.
        const std::string& word = s.words[index];
        const bool quoted = s.quoted[index];
        switch (dravik_type_get_type(type))
        {
            case kDravikTypeBoolean:
                if (quoted || (word != "true" && word != "false"))
                    return Fail(s, "not true or false: " + word);
                *static_cast<bool*>(at) = word == "true";
                return true;
            case kDravikTypeI4:
            {
                int32_t value = 0;
                // Quotes mark a text, so a quoted number is refused. In the unquoted case Integer
                // has already set the message.
                if (quoted || !Integer(s, word, value))
                    return quoted ? Fail(s, "not a whole number: " + word) : false;
                std::memcpy(at, &value, sizeof(value));
                return true;
            }
            case kDravikTypeR4:
            {
                float value = 0;
                if (quoted || !Number(s, word, value))
                    return quoted ? Fail(s, "not a number: " + word) : false;
                std::memcpy(at, &value, sizeof(value));
                return true;
            }
            case kDravikTypeString:
            {
                // The quotes are required, so an unquoted null or @PATH is an error for a text
                // field and is not stored as characters.
                if (!quoted)
                    return Fail(s, "a text is quoted: " + word);
                DravikString* value = dravik_string_new(word.c_str());
                std::memcpy(at, &value, sizeof(value));
                return true;
            }
            case kDravikTypeClass:
            {
                // Stays null for the word null, which passes the checks below and clears the
                // field.
                DravikObject* value = nullptr;
                if (!quoted && word.rfind("clip:", 0) == 0)
                {
                    ::Object* clip = Clip(s, word, quoted);
                    if (clip == nullptr)
                        return false;
                    value = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(clip));
                }
                else if (quoted || (word != "null" && !Reference(s, word, value)))
                    return quoted ? Fail(s, "not a reference: " + word) : false;
                // A reference must fit the field's class: a game object given to a field that
                // wants a component stops here, before it is stored. The class test needs an
                // object, so null skips it.
                if (value != nullptr &&
                    !dravik_class_is_assignable_from(dravik_type_get_class(type), dravik_object_get_class(value)))
                    return Fail(s, word + " is not a " + dravik_type_get_name(type));
                std::memcpy(at, &value, sizeof(value));
                return true;
            }
            case kDravikTypeValueType:
                // An enum is given by its number and stored as four bytes; the number is not
                // compared with the enum's members. Other structs fall through to the refusal, as
                // Set handles those made of floats before it gets here.
                if (dravik_class_is_enum(dravik_type_get_class(type)))
                {
                    int32_t value = 0;
                    if (quoted || !Integer(s, word, value))
                        return quoted ? Fail(s, "not a whole number: " + word) : false;
                    std::memcpy(at, &value, sizeof(value));
                    return true;
                }
                [[fallthrough]];
            default:
                return Fail(s, "a field of type " + dravik_type_get_name(type) + " is not set from a source");
        }
    }

    // set PATH CLASS FIELD VALUE...
    bool Set(const Statement& s)
    {
        // Path, class, field and at least one value. The high upper limit leaves room for long
        // arrays.
        if (!Words(s, 4, 1024))
            return false;
        GameObject* go = Existing(s, s.words[0]);
        if (go == nullptr)
            return false;
        DravikObject* object = ComponentOn(*go, s.words[1]);
        if (object == nullptr)
            return Fail(s, "no " + s.words[1] + " on " + s.words[0]);
        std::string name = s.words[2];
        // Walks a dotted name from object to object. For m_FontData.m_FontSize, Reach moves from
        // the text to its font data, and m_FontSize is left to be looked up there.
        for (size_t dot; (dot = name.find('.')) != std::string::npos; name = name.substr(dot + 1))
            if (!Reach(s, object, name.substr(0, dot), object))
                return false;
        DravikField* field = dravik_class_get_field_from_name(dravik_object_get_class(object), name.c_str());
        // A static has no place inside the object, so its offset must not be added to the object's
        // address below.
        if (field == nullptr || (dravik_field_get_flags(field) & kTypeFieldStatic) != 0)
            return Fail(s, "no field " + s.words[2] + " in " + s.words[1]);
        DravikType* type = dravik_field_get_type(field);
        // Worked out after the walk, because the object may by now be an inner one.
        char* at = reinterpret_cast<char*>(object) + dravik_field_get_offset(field);
        const size_t first = 3, count = s.words.size() - first;
        const DravikTypeCode code = dravik_type_get_type(type);
        if (code == kDravikTypeSZArray)
        {
            DravikClass* element = dravik_class_get_element_class(dravik_type_get_class(type));
            DravikType* elementType = dravik_class_get_type(element);
            // As long as the number of values given, so at least one element. It replaces the
            // array in the field and does not add to it.
            DravikArray* array = dravik_array_new(element, uint32_t(count));
            for (size_t i = 0; i < count; ++i)
            {
                // Elements are set as references below, which is right for classes and not for
                // numbers or structs.
                if (dravik_type_get_type(elementType) != kDravikTypeClass)
                    return Fail(s, "only arrays of objects are set from a source");
                DravikObject* value = nullptr;
                if (!Value(s, elementType, first + i, &value))
                    return false;
                dravik_array_set_ref(array, uint32_t(i), value);
            }
            // Stored once all elements are in, so a bad element leaves the field's former array in
            // place.
            std::memcpy(at, &array, sizeof(array));
            return true;
        }
        if (code == kDravikTypeValueType && !dravik_class_is_enum(dravik_type_get_class(type)))
        {
            // A struct of floats (a vector, a colour): its fields in order.
            size_t floats = 0;
            // Counts the parts that belong to an instance, so constants such as a vector's zero
            // are left out. A two-part vector needs 2 numbers, a colour with alpha 4; a part that
            // is not a float refuses the whole field.
            for (DravikField* part : dravik_class_get_fields(dravik_type_get_class(type)))
                if ((dravik_field_get_flags(part) & kTypeFieldStatic) == 0)
                {
                    if (dravik_type_get_type(dravik_field_get_type(part)) != kDravikTypeR4)
                        return Fail(s, "a field of type " + dravik_type_get_name(type) + " is not set from a source");
                    ++floats;
                }
            if (count != floats)
                return Fail(s, s.words[2] + " takes " + std::to_string(floats) + " numbers");
            for (size_t i = 0; i < count; ++i)
            {
                float value = 0;
                if (s.quoted[first + i] || !Number(s, s.words[first + i], value))
                    return s.quoted[first + i] ? Fail(s, "not a number") : false;
                // Part i lies 4 * i bytes in, as the struct consists of floats alone. The parts
                // are written one by one, so a bad number leaves the earlier ones changed.
                std::memcpy(at + i * sizeof(float), &value, sizeof(value));
            }
            return true;
        }
        // Arrays and structs have returned by now, so what is left takes a single word.
        if (count != 1)
            return Fail(s, s.words[2] + " takes one value");
        return Value(s, type, first, at);
    }

    // The stored call of words [first...]: @TARGET METHOD [int N | bool B |
    // float F | "TEXT" | event], appended to the event's stored calls. The
    // method is looked up as the event will look it up when it first runs,
    // so a call that would do nothing is refused here.
    bool StoreCall(const Statement& s, DravikObject* event, size_t first)
    {
        using namespace VorlaEngineScripts;
        // The caller's word count must cover the target and the method, at first and first + 1.
        // Call asks for 3 words with first at 1, On for 5 with first at 3.
        DravikObject* target = nullptr;
        if (!Reference(s, s.words[first], target))
            return false;
        const std::string& method = s.words[first + 1];
        if (s.quoted[first + 1] || method.empty())
            return Fail(s, "not a method name");
        auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
        DravikObject* exception = nullptr;
        // Making the object just allocates it; this runs its constructor, after which the
        // arguments object filled below must exist.
        dravik_runtime_object_init(&call->header, &exception);
        if (exception != nullptr || call->m_Arguments == nullptr)
            return Fail(s, "no stored call made");
        call->m_Target = reinterpret_cast<ObjectScript*>(target);
        call->m_MethodName = dravik_string_new(method.c_str());
        // Holds for a call without arguments; the forms below replace it.
        call->m_Mode = kCallVoid;
        // What is left after target and method. For a click call of 5 words with first at 1 that
        // is 5 - 1 - 2 = 2, such as int 3.
        const size_t arguments = s.words.size() - first - 2;
        const char* taking = "no argument";
        // The quotes are tested before the word event, so "event" in quotes is passed as a text.
        if (arguments == 1 && s.quoted[first + 2])
        {
            call->m_Mode = kCallString;
            call->m_Arguments->m_StringArgument = dravik_string_new(s.words[first + 2].c_str());
            taking = "a text";
        }
        else if (arguments == 1 && s.words[first + 2] == "event")
        {
            call->m_Mode = kCallEventDefined;
            taking = "the event's arguments";
        }
        else if (arguments == 2)
        {
            const std::string& kind = s.words[first + 2];
            const std::string& word = s.words[first + 3];
            // The number goes straight into the call's arguments. A failed call is dropped, since
            // it joins the event's list in the last step.
            if (kind == "int" && !s.quoted[first + 3] && Integer(s, word, call->m_Arguments->m_IntArgument))
                call->m_Mode = kCallInt;
            else if (kind == "float" && !s.quoted[first + 3] && Number(s, word, call->m_Arguments->m_FloatArgument))
                call->m_Mode = kCallFloat;
            else if (kind == "bool" && !s.quoted[first + 3] && (word == "true" || word == "false"))
            {
                call->m_Mode = kCallBool;
                call->m_Arguments->m_BoolArgument = word == "true";
            }
            else
                return Fail(s, kArgumentForms);
            taking = kind == "int" ? "an int" : kind == "float" ? "a float" : "a bool";
        }
        else if (arguments != 0)
            return Fail(s, kArgumentForms);
        // Looked up once and kept for later builds as well. The 4 is the number of parameters and
        // has to match the array below.
        static DravikMethod* const find =
            dravik_class_get_method_from_name(ScriptClassOf<VorlaEventBaseScript>(), "FindMethod", 4);
        // References are passed as they are, the mode by its address because it is a plain number.
        // The last parameter is left null.
        void* findArguments[] = {call->m_MethodName, target, &call->m_Mode, nullptr};
        exception = nullptr;
        DravikObject* found = find != nullptr ? dravik_runtime_invoke(find, event, findArguments, &exception) : nullptr;
        if (found == nullptr || exception != nullptr)
            return Fail(s, s.words[first].substr(1) + " has no method " + method + " taking " + taking);
        auto* calls = reinterpret_cast<VorlaEventBaseScript*>(event)->m_PersistentCalls;
        if (calls == nullptr || calls->m_Calls == nullptr)
            return Fail(s, "the event has no stored calls");
        // Added at the end, so several statements for one event add up in the order they are
        // written.
        dravik_list_add(calls->m_Calls, call);
        return true;
    }

    // call PATH @TARGET METHOD [ARGUMENT]: on the click of the button at PATH.
    bool Call(const Statement& s)
    {
        // Path, target and method, then none, one or two words of argument.
        if (!Words(s, 3, 5))
            return false;
        GameObject* go = Existing(s, s.words[0]);
        DravikObject* button = go != nullptr ? ComponentOn(*go, "Button") : nullptr;
        if (button == nullptr)
            return go == nullptr ? false : Fail(s, "no Button on " + s.words[0]);
        DravikObject* event = nullptr;
        return Reach(s, button, "m_OnClick", event) && StoreCall(s, event, 1);
    }

    // on PATH CLASS EVENT @TARGET METHOD [ARGUMENT]: on the event held in the
    // field EVENT of the component.
    bool On(const Statement& s)
    {
        // Two words more than a click call, for the component's class and the field that holds the
        // event.
        if (!Words(s, 5, 7))
            return false;
        GameObject* go = Existing(s, s.words[0]);
        DravikObject* component = go != nullptr ? ComponentOn(*go, s.words[1]) : nullptr;
        if (component == nullptr)
            return go == nullptr ? false : Fail(s, "no " + s.words[1] + " on " + s.words[0]);
        DravikObject* event = nullptr;
        if (!Reach(s, component, s.words[2], event))
            return false;
        // The statement can name any object field, and StoreCall treats what it gets as an event,
        // so the class is checked first. Call has no such test, because its field name is fixed.
        if (dravik_object_isinst(event, VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::VorlaEventBaseScript>()) == nullptr)
            return Fail(s, s.words[2] + " of " + s.words[1] + " is not an event");
        return StoreCall(s, event, 3);
    }

    // Carries out one statement of the second pass, when all objects and components exist.
    bool Wire(const Statement& s)
    {
        if (s.keyword == "set")
            return Set(s);
        if (s.keyword == "call")
            return Call(s);
        if (s.keyword == "on")
            return On(s);
        return Fail(s, "unknown statement " + s.keyword);
    }

    // May be null; text and button statements then fail, while the other statements do not need
    // it.
    TextRendering::Font* m_Font;
    const std::vector<MonoBehaviour*>& m_RichTextFonts;
    const std::map<std::string, ::Object*>& m_Clips;
    const std::function<Vorla::Component*(GameObject&, ::Object&)>& m_AddAudioSource;
    BuiltScene& m_Scene;
    std::string& m_Error;
    // By full path, for example Main/Panel/Title.
    std::map<std::string, GameObject*> m_Objects;
    // Only the presence of a path counts; the stored value is not read.
    std::map<std::string, bool> m_Hidden;
    // By class name, so that a class gets one script record in the scene.
    std::map<std::string, MonoScript*> m_Scripts;
};
} // namespace

// Uses a fresh builder for each call, so paths of one build are unknown to the next. The scene is
// added to and not cleared, and the error text is written on failure alone. After a false result
// the scene may hold a part of the objects.
bool BuildScene(const std::vector<Statement>& statements, const SceneFonts& fonts, BuiltScene& scene, std::string& error)
{
    return Builder(fonts, scene, error).Run(statements);
}
} // namespace appscene
