#pragma once
// A rich-text input field on the controls tests' canvas: the field object
// holding a viewport that holds a canvas rich text in a font whose glyphs
// all advance 10 units at size 10 (ascender 8, descender -2, line height
// 12), the caret object made, and the canvas rebuild that lays the text out
// and builds the caret mesh, on a 1125 x 2436 screen.

#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Scripts/RichTextControls/ControlsTestSupport.h"
#include "Tests/Support/ScopedTestScreen.h"

#include <memory>
#include <string_view>
#include <vector>

class GameObject;

namespace ControlsTests
{
Scrivo::SCV_FontAsset& InputTestFont();

struct InputFieldTest : ControlsTest
{
    Scrivo::SCV_Settings settings;
    std::unique_ptr<ScopedTestScreen> screen;
    GameObject* fieldObject = nullptr;
    GameObject* viewportObject = nullptr;
    Scrivo::InputFieldScript* field = nullptr;
    Scrivo::TextScript* text = nullptr;
    std::vector<int32_t> ownedObjects;

    void SetUp() override;
    void TearDown() override;

    // The viewport and the text rectangle are width x height, centred in the
    // field, the text top-left aligned with no margins and no wrapping;
    // the field is of the line type, hides the touch keyboard's input line
    // (so it draws its caret), its caret object made, the content set
    // through the text setter and laid out.
    void Build(std::u16string_view content, float width = 100.0f, float height = 24.0f,
               int32_t lineType = Scrivo::kLineTypeSingleLine);
    void SetText(std::u16string_view content);
    // One run of the UI framework's rebuild scheduler.
    static void Settle();
    const Scrivo::SCV_TextInfo& Info() const;
    VorlaEngineScripts::Vector2Script TextPosition() const;
    // The caret mesh's vertex positions (empty before the first build).
    std::vector<VorlaEngineScripts::Vector3Script> CaretVertices() const;
};
} // namespace ControlsTests
