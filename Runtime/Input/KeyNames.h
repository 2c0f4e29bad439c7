#pragma once
// The fixed table of key names and codes 0 .. 669 (0 is "none"): keyboard
// keys, "mouse 0" .. "mouse 6" at 323, "joystick button 0" .. 19 at 330 and
// "joystick J button B" at 350 + 20 (J - 1) + B.

#include "Runtime/Core/String.h"

enum
{
    kKeyCodeCount = 670,
    kMouseButton0Key = 323,
};

// 0 for the empty name and for a name not in the table.
int StringToKey(const core::string& name);
// Empty for codes without a name and outside 0 .. 669.
core::string KeyToString(int key);

// Builds the name-to-code map once (thread-safe); StringToKey builds it on
// first use too. The map stays for the process.
void SetupKeyNameMapping();
