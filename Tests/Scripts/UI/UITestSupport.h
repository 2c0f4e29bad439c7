#pragma once
// What the UI framework's tests share: the UI image registered, test script
// classes in "ScriptingTests.dll" (a UI behaviour, one recording its
// transform messages, a canvas element that records its calls), UI game objects with rect transforms, and managed calls.

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GameObject;

namespace UITests
{
// Every recorded call, "tag:what", in order.
std::vector<std::string>& Events();
std::string JoinedEvents();

// Registers the UI image and the test classes once.
void EnsureUIClasses();
DravikClass* TestClass(const char* name);

// An element recording "tag:Rebuild<phase>", "tag:LayoutComplete" and
// "tag:GraphicUpdateComplete"; its transform, when given, decides its depth.
struct RecordingElement
{
    DravikObject header;
    VorlaEngineScripts::TransformScript* transform;
    RecordingElement* registerOnLayout;   // registered for layout from its Layout phase
    int32_t tag;
    bool throwOnLayout;
    bool registerGraphicOnPreRender;
    bool destroyed;
    bool lastGraphicRegistration;
};
RecordingElement* NewElement(int32_t tag, VorlaEngineScripts::TransformScript* transform = nullptr);

// A game object with a rect transform under the parent; active.
GameObject& NewUIObject(const char* name, GameObject* parent = nullptr);
VorlaEngineScripts::RectTransformScript* RectOf(GameObject& gameObject);
// Adds a component of a test script class (or a UI class) and returns its script object.
DravikObject* AddScript(GameObject& gameObject, DravikClass* klass);
DravikObject* ScriptOf(GameObject& gameObject);
void DestroyNow(GameObject& gameObject);

// A managed call with the exception caught.
struct Outcome
{
    DravikObject* result = nullptr;
    DravikObject* exception = nullptr;
    std::string ExceptionClass() const;
};
Outcome Call(DravikClass* klass, const char* name, void* target, std::vector<void*> arguments = {});
} // namespace UITests
