#pragma once
// Operations above game objects and components: adding a component with
// everything it requires while refusing conflicts and duplicates, creating
// game objects from code, and describing objects and their hierarchy paths.
// Error texts are returned through the optional error string; only the
// creation functions log them. Main thread.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

class Transform;

typedef dynamic_array<const Vorla::Type*> ComponentTypeSet;

// The rules are built on first use from the registered types.
const ComponentTypeSet& FindRequiredComponentsForComponent(const Vorla::Type* type);
const ComponentTypeSet& FindConflictingComponents(const Vorla::Type* type);
bool DoesComponentAllowMultipleInclusion(const Vorla::Type* type);
// Forgets the rules (class clean-up; tests that register more types).
void CleanupComponentRequirements();

Vorla::Component* FindConflictingComponent(GameObject& gameObject, const Vorla::Type* type);
bool CanAddComponent(GameObject& gameObject, const Vorla::Type* type);

// Checks a component and what it requires without adding anything: the types
// to add, required ones first, are appended to toAdd; false with the refusal
// in error. visiting holds the types of the request collected so far.
bool CollectComponentsWithoutAdding(GameObject& gameObject, const Vorla::Type* type, dynamic_array<const Vorla::Type*>& toAdd,
                                    dynamic_array<const Vorla::Type*>& visiting, core::string* error);
// The requested component (added last, after what it requires), or null.
Vorla::Component* AddComponent(GameObject& gameObject, const Vorla::Type* type, core::string* error = nullptr);
// By class name; a leading "VorlaEngine." is dropped. A name that is no
// component type names a loaded script asset's class.
Vorla::Component* AddComponent(GameObject& gameObject, const char* className, core::string* error = nullptr);
// Adds a script component of the loaded script asset whose class has the
// name; false when no such script is loaded. Installed by the scripting
// layer; null: no script is ever found.
typedef bool (*ScriptComponentByNameFunction)(GameObject& gameObject, const char* className, core::string* error,
                                              Vorla::Component** added);
void SetScriptComponentByNameFunction(ScriptComponentByNameFunction function);
Vorla::Component* AddComponentUnchecked(GameObject& gameObject, const Vorla::Type* type, core::string* error = nullptr);

// A new active game object with the named components, given as a list ended
// by null. Failures are logged; the remaining names are still added.
GameObject& CreateGameObject(const core::string& name, const char* componentName, ...);
GameObject& CreateGameObjectWithHideFlags(const core::string& name, bool activate, Object::HideFlags flags,
                                          const char* componentName, ...);

// Appends the components of the type (or derived) of the game object, then of
// each child in transform order, recursively; components of inactive game
// objects only with includeInactive, though their children are still visited.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const Vorla::Type* type,
                             dynamic_array<Vorla::Component*>& components);
// The first component of the type (or derived) on the game object or, going up
// its transform parents, on an ancestor; null when none.
Vorla::Component* FindAncestorComponentImpl(GameObject& gameObject, const Vorla::Type* type);
// The first enabled camera on the game objects tagged main camera, in the
// order of the tagged list; null when none (or no camera class is registered).
Vorla::Component* FindMainCamera();

Transform* GetTransformFromComponentOrGameObject(Object* object);
// "null", or "name (VorlaEngine.Class)".
core::string VorlaObjectToString(Object* object);
// Root/Child/Leaf for a game object or a component; empty otherwise.
core::string GetSceneHierarchyPath(Object* object);
core::string GetSceneHierarchyPathDescriptive(Object* object);
