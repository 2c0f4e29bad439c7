#pragma once
// FileManager and FileItem: the saved-file screen. The list shows the
// reports of the persistent folder that match the search, in the folder's
// order, one row (a FileItem with a name text and a toggle on a direct child)
// per report; a row's tap opens the report's companion fields in the detail
// view; the selected reports are renamed (one), shared or deleted with their
// companions. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace UIScripts
{
struct InputFieldScript;
struct ToggleScript;
} // namespace UIScripts

namespace VorlaEngineScripts
{
struct RectTransformScript;
}

namespace App
{
// Content heights: a list row and a detail row.
inline constexpr int32_t kListRowHeight = 150;
inline constexpr int32_t kListHeightTrim = 40;
inline constexpr float kDetailRowHeight = 187.8f;

struct FileManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    VorlaEngineScripts::GameObjectScript* rowPrefab;
    DravikObject* fileNames;    // List<string>
    DravikObject* rows;         // List<GameObject>
    DravikObject* rowToggles;   // List<Toggle>
    VorlaEngineScripts::RectTransformScript* listContent;
    VorlaEngineScripts::RectTransformScript* detailContent;
    VorlaEngineScripts::GameObjectScript* listPanel;
    VorlaEngineScripts::GameObjectScript* detailPanel;
    VorlaEngineScripts::GameObjectScript* renameButton;
    VorlaEngineScripts::GameObjectScript* shareButton;
    VorlaEngineScripts::GameObjectScript* deleteButton;
    UIScripts::InputFieldScript* searchField;
    VorlaEngineScripts::GameObjectScript* detailRowPrefab;
    DravikObject* detailRows;   // List<GameObject>
    UIScripts::TextScript* detailTitle;
    UIScripts::TextScript* detailFirstField;
    LabelScript* detailSecondField;
    VorlaEngineScripts::GameObjectScript* homeScreen;
    VorlaEngineScripts::GameObjectScript* renamePanel;
    UIScripts::InputFieldScript* newNameField;
    VorlaEngineScripts::GameObjectScript* renameConfirmButton;
    VorlaEngineScripts::GameObjectScript* rowControls;
    UIScripts::ToggleScript* selectAllToggle;
    static constexpr const char* kScriptClassName = "FileManager";
};

struct FileItemScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    FileManagerScript* fileManager;
    static constexpr const char* kScriptClassName = "FileItem";
};

void FileManagerUpdate(FileManagerScript* self);
void FileManagerSearchFile(FileManagerScript* self);
void FileManagerItemChoose(FileManagerScript* self, DravikString* fileName);
void FileManagerReturnButton(FileManagerScript* self);
void FileManagerReset(FileManagerScript* self);
void FileManagerEditName(FileManagerScript* self);
void FileManagerDoEditName(FileManagerScript* self);
void FileManagerCancelEditName(FileManagerScript* self);
void FileManagerOutput(FileManagerScript* self);
void FileManagerDeleteFile(FileManagerScript* self);
void FileManagerChooseAllNon(FileManagerScript* self);

void FileItemStart(FileItemScript* self);
void FileItemChoose(FileItemScript* self);

std::span<const DravikClassDefinition> GetFileManagerScriptClasses();
} // namespace App
