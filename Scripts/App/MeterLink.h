#pragma once
// What the app's screens use of the meter plug-in: its device lists read
// afresh (by index, in step with each other) and its static operations,
// called as managed code calls them, so a writer's exception reaches the
// caller. Main thread.

#include <string>
#include <string_view>
#include <vector>

struct DravikObject;
struct DravikString;

namespace App
{
std::vector<std::string> DeviceIds();
int DeviceCount();
// The index of the ID in the device-ID list, -1 when absent.
int IndexOfDevice(const std::string& id);
// The reading line at that index, split on ","; empty past the list.
std::vector<std::string> ReadingFields(int index);
// A reading line as last read: its managed units, to tell whether the list's
// line changed since, its UTF-8 and the fields as views into that. Not to be
// moved: the views would point into the old line.
struct HeldReading
{
    HeldReading() = default;
    HeldReading(const HeldReading&) = delete;
    HeldReading& operator=(const HeldReading&) = delete;
    std::u16string units;
    std::string line;
    std::vector<std::string_view> fields;
    bool held = false;
};
// Brings held up to the line at that index: false when it already held that
// text (same units, so the same UTF-8 and fields); no fields past the list.
bool ReadingFields(int index, HeldReading& held);
std::string ReadingLine(int index);
int PresenceCount();

bool GetDeviceCheck(const std::string& id);
// GetDeviceCheck of the ID at that index of the device-ID list. The static
// method is the plug-in's own body, which nothing overrides and which neither
// logs nor raises: it is run directly, without making the ID's text.
bool GetDeviceCheckAt(int index);
// The flags' static getters are the plug-in's own bodies, which nothing
// overrides and which neither log nor raise: their fields are read directly.
bool GetDeviceState();
bool GetDeviceBleState();
void StartScan();
void StopScan();
void ChooseToConnect(const std::string& id);
void Disconnect(const std::string& id);
// The two report writers; a write error raises the plug-in's exception.
void WriteReport(const std::string& text, const std::string& prefix);
void WriteCompanion(const std::string& text, const std::string& prefix);

// The connected meter's state: the last connection-state message, whether it
// answered within its window, its last parameter answer (null before the
// first) and its last name answer.
std::string GetBleMessage();
// Read directly, as GetDeviceState is.
bool GetConnectCheck();
DravikString* GetReadParameters();
std::string GetReadDeviceName();
// Empties the name answer before a read asks for it again.
void ClearReadDeviceName();
void DoSendData(const std::string& id, const std::string& command);
// The engine's frame time, seconds.
float FrameTime();
} // namespace App
