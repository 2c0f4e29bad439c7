/*
 * Turns a hardware key event into engine key state: the HID usage becomes a key name, the name
 * becomes the engine's key code, and the code is set on the input manager as down or up.
 * InstallHardwareKeyHandler must run before a key event can take this path.
 */
#include "Classes/UI/HardwareKeys.h"

#include "Platform/UIKit/EventSource.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"

#include <cstdio>

namespace
{
// Keyboard-page usages from 0x28 on, by the engine's key names.
struct Named
{
    int usage;
    const char* name;
};
const Named kNamedUsages[] = {
    {0x28, "return"},     {0x29, "escape"},      {0x2A, "backspace"},   {0x2B, "tab"},         {0x2C, "space"},
    {0x2D, "-"},          {0x2E, "="},           {0x2F, "["},           {0x30, "]"},           {0x31, "\\"},
    {0x33, ";"},          {0x34, "'"},           {0x35, "`"},           {0x36, ","},           {0x37, "."},
    {0x38, "/"},          {0x39, "caps lock"},   {0x46, "print screen"}, {0x47, "scroll lock"}, {0x48, "pause"},
    {0x49, "insert"},     {0x4A, "home"},        {0x4B, "page up"},     {0x4C, "delete"},      {0x4D, "end"},
    {0x4E, "page down"},  {0x4F, "right"},       {0x50, "left"},        {0x51, "down"},        {0x52, "up"},
    {0x53, "numlock"},    {0x54, "[/]"},         {0x55, "[*]"},         {0x56, "[-]"},         {0x57, "[+]"},
    {0x58, "enter"},      {0x63, "[.]"},         {0x65, "menu"},        {0x66, "power"},       {0x67, "equals"},
    {0x75, "help"},       {0x7A, "undo"},        {0xE0, "left ctrl"},   {0xE1, "left shift"},  {0xE2, "left alt"},
    {0xE3, "left cmd"},   {0xE4, "right ctrl"},  {0xE5, "right shift"}, {0xE6, "right alt"},   {0xE7, "right cmd"},
};

core::string NameForUsage(int usage)
{
    char buffer[16];
    // Letters are consecutive in both HID and ASCII: usage 0x05 gives 'a' + 1, "b".
    if (usage >= 0x04 && usage <= 0x1D)
        return core::string(1, static_cast<char>('a' + usage - 0x04));
    if (usage >= 0x1E && usage <= 0x26)
        return core::string(1, static_cast<char>('1' + usage - 0x1E));
    if (usage == 0x27)
        return "0";
    if (usage >= 0x3A && usage <= 0x45)
    {
        std::snprintf(buffer, sizeof(buffer), "f%d", usage - 0x3A + 1);
        return buffer;
    }
    // F13 to F15 sit apart from F1 to F12 in the usage table, hence a second range: 0x69 gives 1 +
    // 13, f14.
    if (usage >= 0x68 && usage <= 0x6A)
    {
        std::snprintf(buffer, sizeof(buffer), "f%d", usage - 0x68 + 13);
        return buffer;
    }
    // Brackets mark the keypad keys and keep them distinct from the main row: 0x5B gives "[3]".
    if (usage >= 0x59 && usage <= 0x61)
    {
        std::snprintf(buffer, sizeof(buffer), "[%d]", usage - 0x59 + 1);
        return buffer;
    }
    if (usage == 0x62)
        return "[0]";
    for (const Named& n : kNamedUsages)
        if (n.usage == usage)
            return n.name;
    // An empty name makes KeyCodeForHIDUsage return 0, for example for usage 0x32, which no range
    // or table entry covers.
    return core::string();
}

void OnKeyPress(int hidUsage, bool down)
{
    const int key = KeyCodeForHIDUsage(hidUsage);
    InputManager* input = GetInputManagerPtr();
    // Unnamed keys and events that arrive while no input manager exists are dropped.
    if (key != 0 && input != nullptr)
        input->SetKeyState(key, down);
}
} // namespace

int KeyCodeForHIDUsage(int hidUsage)
{
    const core::string name = NameForUsage(hidUsage);
    return name.empty() ? 0 : StringToKey(name);
}

void InstallHardwareKeyHandler()
{
    uikit::SetKeyPressHandler(&OnKeyPress);
}
