/*
 * Manages the command text that an input event owns, so that events can be copied, reset and
 * destroyed independently. Each path that replaces the text frees the old array first, and copies
 * get an array of their own through Duplicate.
 */
#include "Runtime/Input/InputEvent.h"

#include <cstring>

namespace
{
char* Duplicate(const char* text)
{
    // Null stays null, so an event without a command stays distinct from one with an empty
    // command, which gets a one-byte array.
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
} // namespace

void InputEvent::Init(int display)
{
    type = kIgnore;
    reserved = 0;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keyCode = 0;
    // Even the first call from the constructor may delete here, because the member's null
    // initializer runs before the constructor body.
    delete[] commandName;
    commandName = nullptr;
    flag = false;
    displayIndex = display;
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type)
    , reserved(other.reserved)
    , mousePosition(other.mousePosition)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , pressure(other.pressure)
    , clickCount(other.clickCount)
    , character(other.character)
    , keyCode(other.keyCode)
    , displayIndex(other.displayIndex)
    , commandName(Duplicate(other.commandName))
    , flag(other.flag)
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // Without this test, self-assignment would free the text and then copy from the freed array.
    if (this == &other)
        return *this;
    delete[] commandName;
    type = other.type;
    reserved = other.reserved;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = Duplicate(other.commandName);
    flag = other.flag;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    delete[] commandName;
    commandName = Duplicate(name);
}
