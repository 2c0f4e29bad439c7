#pragma once
// ShareTest: a test screen over the persistent folder and the share sheet.
// It logs the report names' date stamp on waking, writes two sets of ten
// test files, shares three of them with a text, reads the test files back
// into its text, and adds buttons to a scrolled content whose height follows
// its children. File errors are the runtime's, raised to the caller. Main
// thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace VorlaEngineScripts
{
struct RectTransformScript;
}

namespace App
{
// The content's height per added button.
inline constexpr float kShareTestButtonHeight = 100.0f;
// CreateFile's counter runs from 0 below this, for each of the two prefixes.
inline constexpr int kShareTestFilesPerPrefix = 10;

struct ShareTestScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    VorlaEngineScripts::GameObjectScript* buttonPrefab;
    LabelScript* outputText;
    VorlaEngineScripts::RectTransformScript* buttonContent;
    static constexpr const char* kScriptClassName = "ShareTest";
};

void ShareTestAwake(ShareTestScript* self);
void ShareTestUpdate(ShareTestScript* self);
void ShareTestCreateFile(ShareTestScript* self);
void ShareTestShare(ShareTestScript* self);
void ShareTestSearch(ShareTestScript* self);
void ShareTestAddButton(ShareTestScript* self);

std::span<const DravikClassDefinition> GetShareTestScriptClasses();
} // namespace App
