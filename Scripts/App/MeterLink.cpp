/*
 * Gives the screens two routes to the plug-in: flags and lists are read straight from its static
 * fields, while operations run as managed methods found by name. Invoke and InvokeBool share
 * PluginMethod's cache and the text conversion in Arguments. The lists are fetched again in each
 * call, so an index is good only as long as the plug-in leaves its lists unchanged.
 */
#include "Scripts/App/MeterLink.h"

#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstring>
#include <vector>

namespace App
{
namespace
{
using BleMeter::PluginStatics;

// Asked for each card each frame. Loaded images and their classes stay for
// the process's life, so a method once found is kept; one not found (the
// plug-in not loaded yet) is looked up again the next time.
DravikMethod* PluginMethod(const char* name, int parameters)
{
    struct Found
    {
        // The pointer is kept, not the text, so a name must outlive the cache, as the string
        // literals passed here do.
        const char* name;
        int parameters;
        DravikMethod* method;
    };
    static std::vector<Found> found;
    // The pointer comparison settles a repeat call from the same literal; strcmp finds the same
    // name at another address. The parameter count is part of the key, so overloads stay apart.
    for (const Found& f : found)
        if (f.parameters == parameters && (f.name == name || std::strcmp(f.name, name) == 0))
            return f.method;
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "BleMeterPlugin");
    DravikMethod* method = klass != nullptr ? dravik_class_get_method_from_name(klass, name, parameters) : nullptr;
    if (method != nullptr)
        found.push_back(Found{name, parameters, method});
    return method;
}

// The managed arguments of the texts: a text the device list holds is passed
// as the list's own string, which spares making one for each card each frame.
std::vector<void*> Arguments(const std::vector<std::string>& texts)
{
    std::vector<void*> arguments;
    DravikObject* ids = PluginStatics().deviceIDList;
    for (const std::string& text : texts)
    {
        DravikString* managed = nullptr;
        for (int32_t i = 0; managed == nullptr && i < dravik_list_count(ids); ++i)
        {
            DravikString* id = *static_cast<DravikString**>(dravik_list_element_addr(ids, i));
            if (dravik_string_equal_utf8(id, text.data(), text.size()))
                managed = id;
        }
        arguments.push_back(managed != nullptr ? managed : dravik_string_new_len(text.data(), text.size()));
    }
    return arguments;
}

// A static operation of the plug-in; its exception goes on to the caller.
DravikObject* Invoke(const char* name, const std::vector<std::string>& texts = {})
{
    // The number of texts picks the overload: {id, command} looks for DoSendData with two
    // parameters.
    DravikMethod* method = PluginMethod(name, static_cast<int>(texts.size()));
    // When the method can't be found the call does nothing and yields null, so callers see no
    // error.
    if (method == nullptr)
        return nullptr;
    std::vector<void*> arguments = Arguments(texts);
    return dravik_runtime_invoke(method, nullptr, arguments.empty() ? nullptr : arguments.data(), nullptr);
}

// The answer comes back unboxed: these are asked every frame.
bool InvokeBool(const char* name, const std::vector<std::string>& texts = {})
{
    DravikMethod* method = PluginMethod(name, static_cast<int>(texts.size()));
    if (method == nullptr)
        return false;
    std::vector<void*> arguments = Arguments(texts);
    return dravik_runtime_invoke_result<bool>(method, nullptr, arguments.empty() ? nullptr : arguments.data());
}

// The index is not checked here; each caller compares it with the list's count first.
std::string Element(DravikObject* list, int index)
{
    return StringOf(*static_cast<DravikString**>(dravik_list_element_addr(list, index)));
}
} // namespace

int DeviceCount()
{
    return dravik_list_count(PluginStatics().deviceIDList);
}

std::vector<std::string> DeviceIds()
{
    DravikObject* list = PluginStatics().deviceIDList;
    std::vector<std::string> ids;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        ids.push_back(Element(list, i));
    return ids;
}

// If an ID is listed twice, the lower index is returned.
int IndexOfDevice(const std::string& id)
{
    DravikObject* list = PluginStatics().deviceIDList;
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        if (Element(list, i) == id)
            return i;
    return -1;
}

std::string ReadingLine(int index)
{
    DravikObject* list = PluginStatics().deviceDataList;
    // An absent ID's -1 from IndexOfDevice gives an empty line here, not a read outside the list.
    return index >= 0 && index < dravik_list_count(list) ? Element(list, index) : std::string();
}

std::vector<std::string> ReadingFields(int index)
{
    DravikObject* list = PluginStatics().deviceDataList;
    if (index < 0 || index >= dravik_list_count(list))
        return {};
    return SplitAtEvery(Element(list, index), ',');
}

bool ReadingFields(int index, HeldReading& held)
{
    DravikObject* list = PluginStatics().deviceDataList;
    if (index < 0 || index >= dravik_list_count(list))
    {
        // Clearing held makes the next line count as new even when its units equal the old ones,
        // which stay behind in held.units. True is returned on each call past the list, so the
        // caller drops its texts.
        held.held = false;
        held.line.clear();
        held.fields.clear();
        return true;
    }
    // A null line reads as "", as the empty one does.
    const DravikString* text = *static_cast<DravikString**>(dravik_list_element_addr(list, index));
    const std::u16string_view units = text != nullptr ? std::u16string_view(text->chars, size_t(text->length)) : std::u16string_view();
    // Comparing the UTF-16 units first spares an unchanged line the conversion and the split. The
    // held flag is needed too: a fresh HeldReading has empty units, and an empty line would
    // otherwise pass as already read.
    if (held.held && SameUnits(units, held.units))
        return false;
    held.units.assign(units);
    dravik_string_to_utf8(text, held.line);
    // The fields are views into held.line, so the split must follow the conversion, which may move
    // the line's buffer.
    SplitAtEveryView(held.line, ',', held.fields);
    held.held = true;
    return true;
}

int PresenceCount()
{
    return dravik_list_count(PluginStatics().deviceCheckList);
}

bool GetDeviceCheck(const std::string& id)
{
    return InvokeBool("GetDeviceCheck", {id});
}

bool GetDeviceCheckAt(int index)
{
    return BleMeter::DeviceCheckAt(index);
}

bool GetDeviceState()
{
    return PluginStatics().deviceState;
}

bool GetDeviceBleState()
{
    return PluginStatics().deviceBleState;
}

void StartScan()
{
    Invoke("OnVorlaStartScan");
}

void StopScan()
{
    Invoke("OnVorlaStopScan");
}

void ChooseToConnect(const std::string& id)
{
    Invoke("OnChooseToConnect", {id});
}

void Disconnect(const std::string& id)
{
    Invoke("Disconnect", {id});
}

void WriteReport(const std::string& text, const std::string& prefix)
{
    // Both arguments are strings matched by position, so a swapped pair would compile and go out
    // wrong.
    Invoke("Create_Save_txtFile", {text, prefix});
}

void WriteCompanion(const std::string& text, const std::string& prefix)
{
    Invoke("Create_Save_txtFileVorla", {text, prefix});
}

std::string GetBleMessage()
{
    return StringOf(reinterpret_cast<DravikString*>(Invoke("GetBleMessage")));
}

bool GetConnectCheck()
{
    return PluginStatics().connectCheck;
}

// Hands on the managed string itself, so a caller can tell null from an empty answer.
DravikString* GetReadParameters()
{
    return reinterpret_cast<DravikString*>(Invoke("GetReadParameters"));
}

std::string GetReadDeviceName()
{
    return StringOf(reinterpret_cast<DravikString*>(Invoke("GetReadDeviceName")));
}

void ClearReadDeviceName()
{
    // Stores an empty string rather than null, written straight to the static field without a
    // managed method call.
    PluginStatics().readDeviceName = dravik_string_new_len("", 0);
}

void DoSendData(const std::string& id, const std::string& command)
{
    Invoke("DoSendData", {id, command});
}

float FrameTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_deltaTime()");
}
} // namespace App
