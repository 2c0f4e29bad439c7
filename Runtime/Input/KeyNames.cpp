/*
 * Maps key codes to names and back through one table, built on first use and only read afterwards.
 * BuildKeyName defines the name of each code, and KeyTable derives the reverse map from it, so the
 * two directions cannot disagree.
 */
#include "Runtime/Input/KeyNames.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace
{
// Indexed by code minus 273; the order is the code order. The array below works the same way from
// 300, so "left ctrl" at index 6 is code 306.
const char* const kNamedKeys273[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
const char* const kNamedKeys300[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                     "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                                     "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                                     "menu", "power", "euro", "undo"};
const char* const kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};

core::string Formatted(const char* format, int a, int b = 0)
{
    // The longest name, "joystick 16 button 19", has 21 characters and fits with its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return core::string(buffer);
}

core::string BuildKeyName(int key)
{
    switch (key)
    {
    case 8: return "backspace";
    case 9: return "tab";
    case 12: return "clear";
    case 13: return "return";
    case 19: return "pause";
    case 27: return "escape";
    case 32: return "space";
    case 127: return "delete";
    default: break;
    }
    // The character is its own name here, so 97 is "a". Capital letters (65 to 90) and the percent
    // sign (37) get no name.
    if ((key >= 33 && key <= 64 && key != 37) || (key >= 91 && key <= 122))
    {
        const char c[2] = {static_cast<char>(key), '\0'};
        return core::string(c);
    }
    if (key >= 160 && key <= 255)
        return Formatted("world %d", key - 160);
    if (key >= 256 && key <= 265)
        return Formatted("[%d]", key - 256);
    if (key >= 266 && key <= 272)
        return kKeypad[key - 266];
    if (key >= 273 && key <= 281)
        return kNamedKeys273[key - 273];
    if (key >= 282 && key <= 296)
        return Formatted("f%d", key - 281);
    if (key >= 300 && key <= 322)
        return kNamedKeys300[key - 300];
    if (key >= 323 && key <= 329)
        return Formatted("mouse %d", key - 323);
    if (key >= 330 && key <= 349)
        return Formatted("joystick button %d", key - 330);
    // Twenty buttons per joystick: for 375 the offset is 25, which gives "joystick 2 button 5".
    // The last code, 669, is "joystick 16 button 19".
    if (key >= 350 && key < kKeyCodeCount)
        return Formatted("joystick %d button %d", (key - 350) / 20 + 1, (key - 350) % 20);
    return core::string();
}

struct KeyTable
{
    KeyTable()
    {
        for (int key = 0; key < kKeyCodeCount; ++key)
        {
            names[key] = BuildKeyName(key);
            // Codes without a name stay out of the map. Should two codes ever share a name,
            // emplace keeps the lower one.
            if (!names[key].empty())
                nameToKey.emplace(std::string(names[key].c_str()), key);
        }
    }
    core::string names[kKeyCodeCount];
    std::map<std::string, int> nameToKey;
};

KeyTable* s_KeyTable = nullptr;
std::once_flag s_KeyTableOnce;

KeyTable& GetKeyTable()
{
    // Threads that arrive during the build wait for it, so none sees a half-filled table.
    std::call_once(s_KeyTableOnce, [] { s_KeyTable = new KeyTable(); });
    return *s_KeyTable;
}
} // namespace

void SetupKeyNameMapping()
{
    GetKeyTable();
}

int StringToKey(const core::string& name)
{
    if (name.empty())
        return 0;
    const KeyTable& table = GetKeyTable();
    // The match is exact, including case: "a" gives 97, but "A" is not in the table and gives 0.
    auto it = table.nameToKey.find(std::string(name.c_str()));
    return it != table.nameToKey.end() ? it->second : 0;
}

core::string KeyToString(int key)
{
    if (key < 0 || key >= kKeyCodeCount)
        return core::string();
    return GetKeyTable().names[key];
}
