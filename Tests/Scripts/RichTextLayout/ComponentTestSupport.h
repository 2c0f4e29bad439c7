#pragma once
// The canvas rich-text component on the layout tests' canvas and font: a
// test subclass that counts its SetArraySizes and GenerateTextMesh calls,
// woken with the test font and a plain material of its own.
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"

#include <vector>

class GameObject;

class Material;

namespace LayoutTests
{
struct Counts
{
    int32_t sizing = 0;
    int32_t layouts = 0;
};
Counts& CallCounts(Scrivo::TextScript* text);

struct ComponentTest : LayoutTest
{
    std::vector<int32_t> ownedMaterials;
    std::vector<GameObject*> worldObjects;
    // Off: the components are of the plain class, whose calls are not counted.
    bool countCalls = true;

    void TearDown() override;
    // Awake with the font and a new material on a new atlas, which is also
    // the font's material and atlas; enabled, settled once. Under the canvas
    // unless a parent is given.
    Scrivo::ScrivaneUGUIScript* NewComponent(const char16_t* content, Scrivo::SCV_FontAsset* font = &TestFont(),
                                             GameObject* parent = nullptr);
    // A world text of the class (Scrivane when null) on a new root object,
    // woken the same way, orthographic, and laid out by one camera pre-cull.
    Scrivo::ScrivaneScript* NewWorldComponent(const char16_t* content, Scrivo::SCV_FontAsset* font = &TestFont(), DravikClass* klass = nullptr);
    // What a camera does before it culls.
    static void PreCull();
    Material* NewPlainMaterial(const char* name);
    // The component's own sprite asset, through a script object as scenes
    // give it; the script is kept for the run, as the sheet is.
    static void GiveSpriteSheet(Scrivo::ScrivaneUGUIScript* text, Scrivo::SCV_SpriteAsset* sheet);
    VorlaEngineScripts::ObjectScript* NewAtlas();
    // One frame of the UI framework's rebuild scheduler.
    static void Settle();
};
} // namespace LayoutTests
