#pragma once
// Script classes of the test executable (image "ScriptComponentTests.dll",
// listed by the test script manager) that record their callbacks, and the
// frame driver that runs behaviours and delayed calls as the player loop does.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <functional>
#include <string>
#include <vector>

class GameObject;
class MonoBehaviour;

namespace ScriptComponentTests
{
// Every recorded callback, "Name" or "Name:tag", in order.
std::vector<std::string>& Events();
std::string JoinedEvents();
void ClearEvents();

ScriptingClassPtr Class(const char* name);
// A fresh active game object with a transform.
GameObject& NewGameObject(const char* name, bool active = true);
// The added script component of the test class.
MonoBehaviour* AddScript(GameObject& gameObject, const char* className);
// One frame of the player loop's script steps; clocks advance by 1/60 s.
void RunFrame();
// A new ScriptTests.Steps enumerator that yields `value` `count` times.
ScriptingObjectPtr NewSteps(int count, ScriptingObjectPtr value, int tag = 0);
// Runs inside every step of a Steps enumerator, before it answers; empty: none.
void SetStepHook(std::function<void(int tag, int count)> hook);
// Runs the search with a null type from managed code; the raised exception.
ScriptingExceptionPtr CallRaisingSearchWithNullType(GameObject& gameObject);
// A boxed int.
ScriptingObjectPtr BoxInt(int value);
} // namespace ScriptComponentTests
