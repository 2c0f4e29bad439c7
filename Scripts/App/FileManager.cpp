/*
 * Runs the saved-file screen on managed lists that its constructor creates. A search rebuilds the
 * rows and gives each row object its file's name; that name is the link back to the file when a
 * row is tapped or when ticked rows are renamed, shared or deleted. Update derives the content
 * heights and the visible buttons from the current rows and toggles, so the actions don't set the
 * buttons themselves. Going back from the details empties them but keeps the list, while going
 * back from the list resets the screen and returns to the home screen.
 */
#include "Scripts/App/FileManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/SavedFiles.h"
#include "Scripts/App/SettingScreens.h"
#include "Scripts/App/ShareSheet.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::ToggleScript;

constexpr const char* kObjectType = "VorlaEngine.GameObject";
constexpr const char* kObjectList = "System.Collections.Generic.List`1<VorlaEngine.GameObject>";
// The registered name and the offset come from the same member name, so renaming a member also
// renames the field that the runtime sees.
#define VORLA_FIELD(name, type) {#name, type, offsetof(FileManagerScript, name)}
const DravikFieldDefinition kFields[] = {
    VORLA_FIELD(rowPrefab, kObjectType),
    VORLA_FIELD(fileNames, "System.Collections.Generic.List`1<System.String>"),
    VORLA_FIELD(rows, kObjectList),
    VORLA_FIELD(rowToggles, "System.Collections.Generic.List`1<VorlaEngine.UI.Toggle>"),
    VORLA_FIELD(listContent, "VorlaEngine.RectTransform"),
    VORLA_FIELD(detailContent, "VorlaEngine.RectTransform"),
    VORLA_FIELD(listPanel, kObjectType),
    VORLA_FIELD(detailPanel, kObjectType),
    VORLA_FIELD(renameButton, kObjectType),
    VORLA_FIELD(shareButton, kObjectType),
    VORLA_FIELD(deleteButton, kObjectType),
    VORLA_FIELD(searchField, "VorlaEngine.UI.InputField"),
    VORLA_FIELD(detailRowPrefab, kObjectType),
    VORLA_FIELD(detailRows, kObjectList),
    VORLA_FIELD(detailTitle, "VorlaEngine.UI.Text"),
    VORLA_FIELD(detailFirstField, "VorlaEngine.UI.Text"),
    VORLA_FIELD(detailSecondField, kLabelClassName),
    VORLA_FIELD(homeScreen, kObjectType),
    VORLA_FIELD(renamePanel, kObjectType),
    VORLA_FIELD(newNameField, "VorlaEngine.UI.InputField"),
    VORLA_FIELD(renameConfirmButton, kObjectType),
    VORLA_FIELD(rowControls, kObjectType),
    VORLA_FIELD(selectAllToggle, "VorlaEngine.UI.Toggle"),
};
#undef VORLA_FIELD

// The lists must exist before any other method runs, because those methods count and clear them
// without a null test. The element classes given here must match the types that Element reads
// back.
void Construct(FileManagerScript* self)
{
    DravikClass* gameObject = ScriptClassOf<GameObjectScript>();
    self->fileNames = dravik_list_new(dravik_class_from_name(dravik_get_corlib(), "System", "String"), 0);
    self->rows = dravik_list_new(gameObject, 0);
    self->rowToggles = dravik_list_new(ScriptClassOf<ToggleScript>(), 0);
    self->detailRows = dravik_list_new(gameObject, 0);
}

const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&FileManagerUpdate>},
    {"SearchFile", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerSearchFile>},
    {"ItemChoose", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerItemChoose>},
    {"ReturnButton", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerReturnButton>},
    {"Reset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerReset>},
    {"EditName", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerEditName>},
    {"DoEditName", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerDoEditName>},
    {"CancelEditName", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerCancelEditName>},
    {"Output", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerOutput>},
    {"DeleteFile", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerDeleteFile>},
    {"ChooseAll_Non", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileManagerChooseAllNon>},
};

const DravikFieldDefinition kItemFields[] = {
    {"fileManager", "FileManager", offsetof(FileItemScript, fileManager)},
};
const DravikMethodDefinition kItemMethods[] = {
    {"Start", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&FileItemStart>},
    {"Choose", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&FileItemChoose>},
};
const DravikClassDefinition kClasses[] = {
    {"", "FileManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(FileManagerScript), kFields, kMethods},
    {"", "FileItem", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(FileItemScript), kItemFields, kItemMethods},
};

DravikObject* Managed(void* object)
{
    return static_cast<DravikObject*>(object);
}

// The folder is asked for at each call and not cached, so one action takes it once and uses it for
// all its files.
std::string Folder()
{
    return StringOf(VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Application::get_persistentDataPath()"));
}

// Reads the reference stored in the list's slot. The index must be below the list's count, which
// the loops here ensure, and T must be the type the list was created for.
template<class T>
T* Element(DravikObject* list, int32_t i)
{
    return *static_cast<T**>(dravik_list_element_addr(list, i));
}

// The list is cleared after its objects are destroyed, so no entry is left pointing at a destroyed
// object. Null entries are passed over.
void DestroyAll(DravikObject* list)
{
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        if (ObjectScript* object = Element<ObjectScript>(list, i); !IsNull(object))
            Destroy(object);
    dravik_list_clear(list);
}

// Under the content through the parent property (the world pose stays),
// then at scale 1.
void PlaceUnder(GameObjectScript* row, RectTransformScript* content)
{
    TransformScript* transform = GetTransform(row);
    // Without a content the row gets no parent, rather than an address computed from a null
    // pointer.
    TransformSetParent(transform, IsNull(content) ? nullptr : &content->base, true);
    // Keeping the world pose makes the local scale depend on the content's own scale, so it is set
    // back to 1 for rows to follow the content's scale.
    Vector3Script one{1.0f, 1.0f, 1.0f};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", Managed(transform), &one);
}

void SetName(GameObjectScript* object, const std::string& name)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_name(System.String)", Managed(object),
                        dravik_string_new_len(name.data(), name.size()));
}

void SetFirstLabel(GameObjectScript* row, const std::string& text)
{
    SetLabel(GetComponentInChildren<LabelScript>(row), text);
}

// The current size is read first so that the width survives; just the height is replaced.
void SetHeight(RectTransformScript* content, float height)
{
    if (IsNull(content))
        return;
    Vector2Script size = RectTransformGetSizeDelta(content);
    size.y = height;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_sizeDelta(VorlaEngine.Vector2&)", Managed(content), &size);
}

// A missing content counts as having no children, which lets Update call this without a test of
// its own.
int32_t ChildCount(RectTransformScript* content)
{
    return IsNull(content) ? 0 : TransformChildCount(&content->base);
}

// The file names of the rows whose toggles are on, in row order: each the
// name of its toggle's parent object.
std::vector<std::string> SelectedNames(FileManagerScript* self)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < dravik_list_count(self->rowToggles); ++i)
    {
        ToggleScript* toggle = Element<ToggleScript>(self->rowToggles, i);
        if (IsNull(toggle) || !toggle->m_IsOn)
            continue;
        // This relies on the toggle being a direct child of the row, whose object
        // FileManagerSearchFile named after the file. A toggle nested deeper would yield the name
        // of some object in between. The names are copied out, so they stay valid after the rows
        // are destroyed.
        TransformScript* parent = TransformGetParent(GetTransform(reinterpret_cast<ComponentScript*>(toggle)));
        if (!IsNull(parent))
            names.push_back(StringOf(GetName(reinterpret_cast<ObjectScript*>(GetGameObject(&parent->base)))));
    }
    return names;
}

// Empties the detail view but leaves the panels as they are; the callers decide which panel is
// shown.
void ClearDetail(FileManagerScript* self)
{
    DestroyAll(self->detailRows);
    SetText(self->detailTitle, std::string());
    SetText(self->detailFirstField, std::string());
    SetLabel(self->detailSecondField, std::string());
}
} // namespace

void FileManagerUpdate(FileManagerScript* self)
{
    // Three rows give 150 * 3 - 40 = 410. The height follows the actual children of the content,
    // not the rows list, so other objects placed under it count too.
    SetHeight(self->listContent, static_cast<float>(kListRowHeight * ChildCount(self->listContent) - kListHeightTrim));
    // Two detail rows give 187.8 * 2 = 375.6.
    SetHeight(self->detailContent, kDetailRowHeight * static_cast<float>(ChildCount(self->detailContent)));
    int selected = 0;
    // Toggles are counted just while the list panel is visible. In the detail view selected stays
    // 0, so rename, share and delete are hidden even if rows are still ticked behind it.
    if (dravik_list_count(self->rowToggles) > 0 && ActiveInHierarchy(self->listPanel))
    {
        Show(self->rowControls, true);
        for (int32_t i = 0; i < dravik_list_count(self->rowToggles); ++i)
            if (ToggleScript* toggle = Element<ToggleScript>(self->rowToggles, i); !IsNull(toggle) && toggle->m_IsOn)
                ++selected;
    }
    else
    {
        Show(self->rowControls, false);
    }
    // Renaming takes one typed name, so it is offered for exactly one selected report; sharing and
    // deleting accept several.
    Show(self->renameButton, selected == 1);
    Show(self->shareButton, selected > 0);
    Show(self->deleteButton, selected > 0);
    // The confirm button appears once something has been typed, which keeps an empty name from
    // being confirmed through it.
    Show(self->renameConfirmButton, !EntryText(self->newNameField).empty());
}

// Rebuilds the list from the folder instead of patching it, so earlier ticks are lost. Rename and
// delete rely on it to bring the rows in line with the files.
void FileManagerSearchFile(FileManagerScript* self)
{
    DestroyAll(self->rows);
    dravik_list_clear(self->fileNames);
    dravik_list_clear(self->rowToggles);
    for (const std::string& name : SearchReports(Folder(), EntryText(self->searchField)))
    {
        // The template is tested inside the loop, so a search without matches succeeds even when
        // no template is set.
        if (IsNull(self->rowPrefab))
            dravik_raise_exception(dravik_get_exception_null_reference("FileManager has no row template"));
        dravik_list_add(self->fileNames, dravik_string_new_len(name.data(), name.size()));
        GameObjectScript* row = Instantiate(self->rowPrefab);
        SetFirstLabel(row, name);
        // The object name is data here: SelectedNames and FileItemChoose read it back as the file
        // name, so it must be the exact name and not a display form.
        SetName(row, name);
        PlaceUnder(row, self->listContent);
        // fileNames, rowToggles and rows get one entry per report, so the same index means the
        // same report in all three. A row without a toggle still adds an entry here, which is why
        // the loops over rowToggles test for null.
        dravik_list_add(self->rowToggles, GetComponentInChildren<ToggleScript>(row));
        dravik_list_add(self->rows, row);
    }
}

void FileManagerItemChoose(FileManagerScript* self, DravikString* fileName)
{
    const std::string name = StringOf(fileName);
    // The companion lies in the same folder, and its name is the report's name behind a fixed
    // prefix.
    const std::string companion = corlib_path_combine(Folder(), meterprotocol::kCompanionPrefix + name);
    std::string text;
    // A path with a NUL character or a failed read raises before any panel is switched, so the
    // list stays on screen after an error.
    if (corlib_path_has_nul(companion) || !corlib_file_read_all_text(companion, &text))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException", ("Could not read " + companion).c_str()));
    Log(text);
    Show(self->listPanel, false);
    Show(self->detailPanel, true);
    const std::vector<std::string> fields = SplitLine(text);
    SetText(self->detailTitle, texts::kDetailTitle + name);
    // The first field is read without a test, so SplitLine has to return at least one element even
    // for an empty companion.
    SetText(self->detailFirstField, fields[0]);
    SetLabel(self->detailSecondField, fields.size() > 1 ? fields[1] : std::string());
    // The first two fields have their own texts and the rest get a row each: five fields make
    // three rows. The rows are added to whatever detailRows holds, so leaving the view has to
    // clear it, as FileManagerReturnButton does.
    for (size_t i = 2; i < fields.size(); ++i)
    {
        if (IsNull(self->detailRowPrefab))
            dravik_raise_exception(dravik_get_exception_null_reference("FileManager has no detail row template"));
        GameObjectScript* row = Instantiate(self->detailRowPrefab);
        PlaceUnder(row, self->detailContent);
        SetFirstLabel(row, fields[i]);
        dravik_list_add(self->detailRows, row);
    }
}

void FileManagerReturnButton(FileManagerScript* self)
{
    // The visible panel tells which level the user is on: from the list the button leaves the
    // screen, from the details it goes back to the list.
    if (ActiveInHierarchy(self->listPanel))
    {
        Show(self->homeScreen, true);
        FileManagerReset(self);
        // The screen hides its own object last, after the home screen is shown and its own state
        // is reset.
        Show(GetGameObject(&self->base.base.base), false);
        return;
    }
    // The rows, ticks and search text are untouched here, so the user finds the list as it was.
    Show(self->listPanel, true);
    Show(self->detailPanel, false);
    ClearDetail(self);
}

// Leaves an empty list, not a fresh one; the rows come back when FileManagerSearchFile runs again.
void FileManagerReset(FileManagerScript* self)
{
    Show(self->detailPanel, false);
    Show(self->listPanel, true);
    ClearEntry(self->searchField);
    ClearEntry(self->newNameField);
    DestroyAll(self->rows);
    dravik_list_clear(self->fileNames);
    dravik_list_clear(self->rowToggles);
    ClearDetail(self);
}

void FileManagerEditName(FileManagerScript* self)
{
    Show(self->renamePanel, true);
}

void FileManagerDoEditName(FileManagerScript* self)
{
    const std::string typed = EntryText(self->newNameField);
    const std::string folder = Folder();
    // The list is not rebuilt here, so the rows keep their old names until
    // FileManagerCancelEditName, which also closes the panel, runs the search.
    for (const std::string& name : SelectedNames(self))
        if (RenameReport(folder, name, typed) != RenameResult::kMoved)
            return;   // the error is logged; a move done stays done
}

void FileManagerCancelEditName(FileManagerScript* self)
{
    Show(self->renamePanel, false);
    ClearEntry(self->newNameField);
    // This is also the way out after a finished rename, so the search has to run for the new name
    // to appear.
    FileManagerSearchFile(self);
}

void FileManagerOutput(FileManagerScript* self)
{
    // One request collects all the files and is then shared once, so the user gets a single share
    // sheet for the whole selection.
    DravikObject* request = NewShareRequest();
    const std::string folder = Folder();
    for (const std::string& name : SelectedNames(self))
    {
        const std::string path = corlib_path_combine(folder, name);
        CallShareSheet(request, "AddFile", {dravik_string_new_len(path.data(), path.size())});
    }
    CallShareSheet(request, "Share", {});
}

void FileManagerDeleteFile(FileManagerScript* self)
{
    const std::string folder = Folder();
    // The names are collected once before the first deletion, and the search that destroys their
    // rows runs after the last.
    for (const std::string& name : SelectedNames(self))
        DeleteReport(folder, name);
    FileManagerSearchFile(self);
}

void FileManagerChooseAllNon(FileManagerScript* self)
{
    if (IsNull(self->selectAllToggle))
        return;
    const bool on = self->selectAllToggle->m_IsOn;
    // Each toggle is changed through its setter rather than by writing m_IsOn, so the toggle code
    // can react to the change.
    for (int32_t i = 0; i < dravik_list_count(self->rowToggles); ++i)
        if (ToggleScript* toggle = Element<ToggleScript>(self->rowToggles, i); !IsNull(toggle))
            UIScripts::ToggleSetIsOn(toggle, on);
}

void FileItemStart(FileItemScript* self)
{
    GameObjectScript* screen = VORLA_INTERNAL_CALL(GameObjectScript*, "VorlaEngine.GameObject::Find(System.String)",
                                                   dravik_string_new(texts::kFileScreenObjectName));
    // If the screen object is not found the field stays null without an error; the error is raised
    // when the row is tapped.
    self->fileManager = IsNull(screen) ? nullptr
                                       : reinterpret_cast<FileManagerScript*>(
                                             GetComponent(screen, dravik_class_get_type_object(AppClass("FileManager"))));
}

void FileItemChoose(FileItemScript* self)
{
    if (self->fileManager == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference("FileItem found no FileManager"));
    // The script must sit on the row object itself, because the name of its own object is passed
    // on as the file name.
    FileManagerItemChoose(self->fileManager, GetName(reinterpret_cast<ObjectScript*>(GetGameObject(&self->base.base.base))));
}

std::span<const DravikClassDefinition> GetFileManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
