/*
 * Drives the app's main object: display settings in Awake, a delayed first scan from Start, and
 * the Bluetooth notice in Update. The delay is a hand-written iterator, AppScanScript, which
 * StartCoroutine steps through its MoveNext and Current members. Choose stores an index and passes
 * the matching device ID to the single-meter screens, while connect and disconnect turn that
 * stored index into an ID again when pressed. The tables at the end of the unnamed namespace
 * publish all this to the managed side.
 */
#include "Scripts/App/AppManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/PhotoManager.h"
#include "Scripts/App/PointAvgManager.h"
#include "Scripts/App/TimeAvgManager.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/CoroutineScripts.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

constexpr float kFirstScanSeconds = 1.0f;
constexpr int32_t kNeverSleep = -1;

// A small state machine: step 0 hands out the wait and returns true, step 1 starts the scan and
// returns false, and step 2 does nothing more. A further call after the end is therefore harmless
// and starts no second scan.
bool ScanMoveNext(AppScanScript* self)
{
    switch (self->step)
    {
        case 0:
            // The wait object is left in current because the coroutine scheduler fetches it
            // through get_Current after MoveNext returns true.
            self->current = reinterpret_cast<DravikObject*>(NewWaitForSeconds(kFirstScanSeconds));
            self->step = 1;
            return true;
        case 1:
            self->current = nullptr;
            // Advanced before StartScan runs, so the iterator already counts as finished even if
            // that call raises.
            self->step = 2;
            StartScan();
            return false;
        default: return false;
    }
}

DravikObject* ScanCurrent(AppScanScript* self)
{
    return self->current;
}

void ScanReset(AppScanScript*)
{
    // Restarting is refused, as iterators of this kind commonly do; a new scan needs a new
    // iterator from AppManagerScan.
    dravik_raise_exception(dravik_get_exception_not_supported("The first scan cannot be restarted."));
}

// The ID at the chosen index of the current list, or false.
bool ChosenId(AppManagerScript* self, std::string& id)
{
    // The list is fetched anew on every call, so the same index can name another meter once the
    // list has changed.
    const std::vector<std::string> ids = DeviceIds();
    // With three IDs, indexes 0 to 2 pass, while -1 and 3 return false and leave id untouched.
    if (self->chosenIndex < 0 || static_cast<size_t>(self->chosenIndex) >= ids.size())
        return false;
    id = ids[static_cast<size_t>(self->chosenIndex)];
    return true;
}

// A template because the screens are of several unrelated struct types that share just the
// deviceId member. A screen not assigned in the scene is skipped.
template<class Screen>
void GiveId(Screen* screen, DravikString* id)
{
    if (!IsNull(screen))
        screen->deviceId = id;
}

// These two wrappers take an unused self so that the plug-in's free functions fit the instance
// thunks in the method table.
void StartScanButton(AppManagerScript*) { StartScan(); }
void StopScanButton(AppManagerScript*) { StopScan(); }

// The flags of a method that implements an interface: virtual so the interface can dispatch to it,
// final so it cannot be overridden.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kFields[] = {
    {"bluetoothOffNotice", "VorlaEngine.GameObject", offsetof(AppManagerScript, bluetoothOffNotice)},
    {"seeDataManager", "SeeDataManager", offsetof(AppManagerScript, seeDataManager)},
    {"areaSettingManager", "AreaSettingManager", offsetof(AppManagerScript, areaSettingManager)},
    {"generalSettingManager", "GeneralSettingManager", offsetof(AppManagerScript, generalSettingManager)},
    {"photoManager", "PhotoManager", offsetof(AppManagerScript, photoManager)},
    {"timeAvgManager", "TimeAvgManager", offsetof(AppManagerScript, timeAvgManager)},
    {"pointAvgManager", "PointAvgManager", offsetof(AppManagerScript, pointAvgManager)},
    {"chosenIndex", "System.Int32", offsetof(AppManagerScript, chosenIndex)},
};
const DravikMethodDefinition kMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AppManagerAwake>},
    {"Start", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AppManagerStart>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AppManagerUpdate>},
    {"Scan", "System.Collections.IEnumerator", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AppManagerScan>},
    {"StartScan", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&StartScanButton>},
    {"StopScan", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&StopScanButton>},
    {"Choose", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&AppManagerChoose>},
    {"DoConnect", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AppManagerDoConnect>},
    {"DisConnect", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AppManagerDisConnect>},
};
const DravikFieldDefinition kScanFields[] = {
    {"manager", "AppManager", offsetof(AppScanScript, manager), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(AppScanScript, current), kDravikFieldPrivate},
    {"step", "System.Int32", offsetof(AppScanScript, step), kDravikFieldPrivate},
};
const DravikMethodDefinition kScanMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&ScanMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&ScanCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&ScanReset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
// ScanIterator is declared as nested in AppManager, which is why AppManagerScan looks it up as
// AppManager/ScanIterator. The two spellings must change together.
const DravikClassDefinition kClasses[] = {
    {"", "AppManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AppManagerScript), kFields, kMethods},
    {"", "ScanIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(AppScanScript), kScanFields, kScanMethods, {},
     kEnumerator, "AppManager"},
};
} // namespace

void AppManagerAwake(AppManagerScript*)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Screen::set_sleepTimeout(System.Int32)", kNeverSleep);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Screen::set_fullScreen(System.Boolean)", false);
}

void AppManagerStart(AppManagerScript* self)
{
    StartCoroutine(&self->base, AppManagerScan(self));
}

DravikObject* AppManagerScan(AppManagerScript* self)
{
    // Only manager is filled in here. The iterator relies on step being zero in a fresh object,
    // since step 0 is the one that waits.
    auto* scan = reinterpret_cast<AppScanScript*>(dravik_object_new(AppClass("AppManager/ScanIterator")));
    scan->manager = self;
    return &scan->header;
}

void AppManagerUpdate(AppManagerScript* self)
{
    if (GetDeviceBleState())
        Show(self->bluetoothOffNotice, false);
    else if (!GetDeviceBleState())
        Show(self->bluetoothOffNotice, true);
}

void AppManagerChoose(AppManagerScript* self, int32_t index)
{
    // Stored before the range check, so an index without a device is remembered too. Connect and
    // disconnect check it again and then do nothing.
    self->chosenIndex = index;
    std::string id;
    // On a bad index the screens keep the ID they were given before.
    if (!ChosenId(self, id))
        return;
    Log(texts::kChooseLog + id);
    // One managed string is made and all six screens refer to it.
    DravikString* managed = dravik_string_new_len(id.data(), id.size());
    GiveId(self->seeDataManager, managed);
    GiveId(self->areaSettingManager, managed);
    GiveId(self->generalSettingManager, managed);
    GiveId(self->photoManager, managed);
    GiveId(self->timeAvgManager, managed);
    GiveId(self->pointAvgManager, managed);
}

void AppManagerDoConnect(AppManagerScript* self)
{
    std::string id;
    // The ID is looked up at the moment of the press, not remembered from Choose. If the device
    // list was reordered in between, this can differ from the ID the screens hold.
    if (ChosenId(self, id))
        ChooseToConnect(id);
}

void AppManagerDisConnect(AppManagerScript* self)
{
    std::string id;
    if (ChosenId(self, id))
        Disconnect(id);
}

std::span<const DravikClassDefinition> GetAppManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
