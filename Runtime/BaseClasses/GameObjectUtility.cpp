/*
 * Decides whether a component type may be put on a game object, works out which other components
 * it needs, and creates them in dependency order. The rules are three tables keyed by type, built
 * from class names on the first query and kept until CleanupComponentRequirements empties them. A
 * request by name or type first runs through CollectComponentsWithoutAdding, which only fills a
 * list; AddComponentUnchecked then attaches the entries one at a time. Game objects created by
 * name go through the same route for each component. The remaining functions are queries that walk
 * the transform hierarchy or the list of tagged active game objects, and helpers that turn objects
 * into text.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/GameObjectManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>

namespace
{
// The sets hold type pointers sorted by address, which the binary search in
// DoesComponentAllowMultipleInclusion relies on; add to them only through InsertSorted.
struct ComponentRules
{
    // Lookups in this map and in conflicts use the exact type. Rules reach derived types because
    // AddToDerived copies them to each one at build time, so a type registered after the build has
    // no entry until the tables are cleaned up and built again.
    std::map<const Vorla::Type*, ComponentTypeSet> required;
    std::map<const Vorla::Type*, ComponentTypeSet> conflicts;
    // Unlike the two maps, this set is not extended to derived types: each type that may occur
    // more than once has to be listed itself.
    ComponentTypeSet multiple;
    bool initialized = false;
};

// Gives the tables as they are, built or not. InitComponentRequirements has to use this one,
// because calling BuiltRules while initialized is still false would recurse without end.
ComponentRules& Rules()
{
    static ComponentRules s_Rules;
    return s_Rules;
}

// Lets the lookup functions return a reference for a type without an entry, with no need to insert
// an empty set into the map.
const ComponentTypeSet& EmptySet()
{
    static const ComponentTypeSet s_Empty;
    return s_Empty;
}

// Null for an unknown name as well as for a type without a valid runtime index. Callers skip such
// names, so the tables may mention classes that are not registered in this build.
const Vorla::Type* Registered(const char* name)
{
    const Vorla::Type* type = Vorla::Type::FindTypeByName(name, Vorla::Type::kCaseSensitive);
    return type != nullptr && type->HasValidRuntimeTypeIndex() ? type : nullptr;
}

// Keeps the set sorted and free of duplicates, so overlapping rules do no harm. The order follows
// pointer addresses and carries no meaning; nothing may depend on which required type comes first.
void InsertSorted(ComponentTypeSet& set, const Vorla::Type* type)
{
    auto at = std::lower_bound(set.begin(), set.end(), type);
    if (at == set.end() || *at != type)
        set.insert(at, type);
}

// Adds b to the set of a and of every type derived from a.
void AddToDerived(std::map<const Vorla::Type*, ComponentTypeSet>& map, const char* a, const char* b)
{
    const Vorla::Type* typeA = Registered(a);
    const Vorla::Type* typeB = Registered(b);
    if (typeA == nullptr || typeB == nullptr)
        return;
    dynamic_array<const Vorla::Type*> derived(kMemTempAlloc);
    typeA->FindAllDerivedClasses(derived);
    // The index operator creates the set when t gets its first rule.
    for (const Vorla::Type* t : derived)
        InsertSorted(map[t], typeB);
}

const char* const kRequiredByTransform[] = {
    "BillboardRenderer", "Camera", "SkinnedMeshRenderer", "Renderer", "TrailRenderer", "LineRenderer", "GUIElement",
    "GUITexture", "Light", "SpriteRenderer", "SortingGroup", "MeshFilter", "Halo", "MeshRenderer", "ParticleSystem",
    "ParticleSystemRenderer", "Rigidbody", "Collider", "BoxCollider", "SphereCollider", "MeshCollider", "CapsuleCollider",
    "CharacterController", "WheelCollider", "Cloth", "GUIText", "TextMesh", "TerrainCollider", "AudioListener",
    "AudioSource", "AudioReverbZone", "Grid", "GridLayout", "EllipsoidParticleEmitter", "ParticleAnimator",
    "ParticleRenderer", "WorldParticleCollider", "Rigidbody2D", "Collider2D", "EdgeCollider2D", "CompositeCollider2D",
    "PolygonCollider2D", "CircleCollider2D", "CapsuleCollider2D", "BoxCollider2D", "Joint2D", "AnchoredJoint2D",
    "SpringJoint2D", "DistanceJoint2D", "FrictionJoint2D", "HingeJoint2D", "RelativeJoint2D", "SliderJoint2D",
    "TargetJoint2D", "FixedJoint2D", "WheelJoint2D", "SpriteMask", "Tilemap", "TilemapRenderer", "TilemapCollider2D",
    "VideoPlayer"};
const char* const kJoints2D[] = {"SpringJoint2D", "DistanceJoint2D", "FrictionJoint2D", "HingeJoint2D",
                                 "RelativeJoint2D", "SliderJoint2D", "TargetJoint2D", "FixedJoint2D", "WheelJoint2D"};

// Clears before filling, so running it again gives the same tables. Rules name a base class where
// possible and repeat some derived ones, which InsertSorted drops as duplicates.
void InitComponentRequirements()
{
    ComponentRules& rules = Rules();
    rules.required.clear();
    rules.conflicts.clear();
    rules.multiple.clear();

    for (const char* name : kRequiredByTransform)
        AddToDerived(rules.required, name, "Transform");
    for (const char* name : {"FlareLayer", "GUILayer"})
        AddToDerived(rules.required, name, "Camera");
    for (const char* name : {"Joint", "HingeJoint", "SpringJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
                             "ConstantForce"})
        AddToDerived(rules.required, name, "Rigidbody");
    AddToDerived(rules.required, "Cloth", "SkinnedMeshRenderer");
    AddToDerived(rules.required, "TextMesh", "MeshRenderer");
    // With a plain Transform already present, this rule makes adding a Canvas collect
    // RectTransform and then Canvas; AddComponentUnchecked then swaps the transform rather than
    // adding a second one.
    AddToDerived(rules.required, "Canvas", "RectTransform");
    for (const char* name : {"AudioLowPassFilter", "AudioHighPassFilter", "AudioDistortionFilter", "AudioEchoFilter",
                             "AudioChorusFilter", "AudioReverbFilter"})
        AddToDerived(rules.required, name, "AudioBehaviour");
    for (const char* name : {"CompositeCollider2D", "Joint2D", "AnchoredJoint2D", "ConstantForce2D"})
        AddToDerived(rules.required, name, "Rigidbody2D");
    for (const char* name : kJoints2D)
        AddToDerived(rules.required, name, "Rigidbody2D");
    for (const char* name : {"TilemapRenderer", "TilemapCollider2D"})
        AddToDerived(rules.required, name, "Tilemap");

    // A conflict is looked up only from the type being added. A pair therefore has to be entered
    // from both sides to hold whichever component arrives first.
    AddToDerived(rules.conflicts, "MeshFilter", "TextMesh");
    AddToDerived(rules.conflicts, "TextMesh", "MeshFilter");
    AddToDerived(rules.conflicts, "MeshFilter", "SpriteRenderer");
    AddToDerived(rules.conflicts, "MeshRenderer", "SpriteRenderer");
    AddToDerived(rules.conflicts, "SpriteRenderer", "MeshFilter");
    AddToDerived(rules.conflicts, "SpriteRenderer", "MeshRenderer");
    for (const char* a : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
        for (const char* b : {"Rigidbody2D", "Collider2D", "Joint2D"})
            AddToDerived(rules.conflicts, a, b);
    for (const char* a : {"Rigidbody2D", "Collider2D", "Joint2D"})
        for (const char* b : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
            AddToDerived(rules.conflicts, a, b);
    for (const char* b : {"Rigidbody", "Collider", "Joint"})
        AddToDerived(rules.conflicts, "PhysicsUpdateBehaviour2D", b);
    // Effector2D is listed against itself: the first effector passes because none is present yet,
    // and a second one of any derived class is refused.
    for (const char* b : {"Rigidbody", "Collider", "Effector2D"})
        AddToDerived(rules.conflicts, "Effector2D", b);
    for (const char* a : {"MeshFilter", "MeshRenderer", "SpriteRenderer"})
        AddToDerived(rules.conflicts, a, "TilemapRenderer");
    for (const char* b : {"MeshFilter", "MeshRenderer", "SpriteRenderer"})
        AddToDerived(rules.conflicts, "TilemapRenderer", b);

    // BoxCollider is listed, so a second one is accepted, while a second Rigidbody is refused. Two
    // different colliders need no entry here, since neither derives from the other.
    for (const char* name :
         {"SpringJoint2D", "DistanceJoint2D", "FixedJoint2D", "FrictionJoint2D", "HingeJoint2D", "RelativeJoint2D",
          "TargetJoint2D", "SliderJoint2D", "WheelJoint2D", "ConstantForce2D", "HingeJoint", "FixedJoint",
          "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "VideoPlayer", "OffMeshLink", "Skybox",
          "MonoBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
          "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D", "CapsuleCollider2D"})
    {
        if (const Vorla::Type* type = Registered(name))
            InsertSorted(rules.multiple, type);
    }
    // Set last, once the tables are complete, because BuiltRules takes it as proof that they can
    // be read.
    rules.initialized = true;
}

// The entry point for lookups: builds the tables on the first call, and on the first call after
// CleanupComponentRequirements.
ComponentRules& BuiltRules()
{
    if (!Rules().initialized)
        InitComponentRequirements();
    return Rules();
}

// Returns the type of the first match in list order, which may be more derived than the type asked
// for. Entries are dereferenced without a test, so the list must not contain missing components;
// CheckConsistency repairs those after loading.
const Vorla::Type* HasComponentDerivedFrom(GameObject& gameObject, const Vorla::Type* type)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentPtrAtIndex(i)->GetType()->IsDerivedFrom(type))
            return gameObject.GetComponentPtrAtIndex(i)->GetType();
    }
    return nullptr;
}

bool ListHasDerivedFrom(const dynamic_array<const Vorla::Type*>& list, const Vorla::Type* type)
{
    for (const Vorla::Type* t : list)
    {
        if (t->IsDerivedFrom(type))
            return true;
    }
    return false;
}

// Replaces any earlier text rather than appending. A null error means that the caller does not
// want the message.
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

// 'A' or 'B' or 'C': the concrete types derived from an abstract one.
core::string ConcreteAlternatives(const Vorla::Type* type)
{
    dynamic_array<const Vorla::Type*> derived(kMemTempAlloc);
    type->FindAllDerivedClasses(derived, Vorla::Type::kOnlyNonAbstract);
    core::string text;
    for (size_t i = 0; i < derived.size(); ++i)
    {
        if (i > 0)
            text += " or ";
        text += Format("'%s'", derived[i]->GetName());
    }
    return text;
}


// The variable arguments must end with a null pointer, as the loop has no other way to stop. If
// the first name is already null, the loop adds nothing. There is no failure result: the caller
// gets the game object even when some components could not be added.
GameObject& CreateGameObjectV(const core::string& name, bool activate, Object::HideFlags flags, bool setFlags,
                              const char* componentName, va_list args)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject,
                                                 kCreateObjectDefault));
    gameObject->Reset();
    // CreateGameObject passes setFlags as false, so its flags argument is ignored and the hide
    // flags stay as Reset left them.
    if (setFlags)
        gameObject->SetHideFlags(flags);
    gameObject->SetName(name.c_str());
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components, so with activate set they are added to a game object
    // that is already active.
    if (activate)
        gameObject->Activate();
    for (const char* component = componentName; component != nullptr; component = va_arg(args, const char*))
    {
        core::string error;
        // A component that fails is logged against the game object, and the loop goes on with the
        // next name.
        if (AddComponent(*gameObject, component, &error) == nullptr)
            ErrorStringObject(error.c_str(), gameObject->GetInstanceID());
    }
    return *gameObject;
}
} // namespace

// Changes only the two lists, never the game object, so a refusal leaves it as it was. The type
// must not be null. visiting holds the types accepted so far and toAdd receives them with
// requirements first. For a TextMesh on a game object without components the result is Transform,
// MeshRenderer, TextMesh, whichever requirement is looked at first. After a false result both
// lists may be partly filled and should be dropped.
bool CollectComponentsWithoutAdding(GameObject& gameObject, const Vorla::Type* type,
                                    dynamic_array<const Vorla::Type*>& toAdd,
                                    dynamic_array<const Vorla::Type*>& visiting, core::string* error)
{
    const char* name = type->GetName();
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(TypeOf<Vorla::Component>()))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
        return false;
    }
    if (Vorla::Component* existing = FindConflictingComponent(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                               "component!",
                               name, gameObject.GetName(), existing->GetClassName()));
        return false;
    }
    // The check above sees only components already attached. This one compares with the types
    // accepted earlier in the same request, which are not on the game object yet.
    for (const Vorla::Type* conflict : FindConflictingComponents(type))
    {
        if (ListHasDerivedFrom(visiting, conflict))
        {
            SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                   name, gameObject.GetName(), conflict->GetName()));
            return false;
        }
    }
    // Conflicts are ruled out by now and the type is not null, so a refusal here can only mean a
    // duplicate, which is what the message says.
    if (!CanAddComponent(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               name, gameObject.GetName()));
        return false;
    }
    if (gameObject.IsPersistent() && gameObject.TestHideFlag(Object::kNotEditable))
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               name, gameObject.GetName()));
        return false;
    }
    if (type->IsAbstract())
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                               "derived from '%s' instead.",
                               name, name));
        return false;
    }
    // Entered before the requirements are followed, so types that require each other end the
    // recursion instead of repeating it, and a requirement shared by two types is collected once.
    visiting.push_back(type);
    for (const Vorla::Type* required : FindRequiredComponentsForComponent(type))
    {
        // A derived type satisfies the requirement too: a RectTransform counts where a Transform
        // is needed.
        if (HasComponentDerivedFrom(gameObject, required) != nullptr || ListHasDerivedFrom(visiting, required))
            continue;
        // An abstract type can't be created, and the choice among its concrete classes belongs to
        // the caller, so the message lists them.
        if (required->IsAbstract())
        {
            SetError(error, Format("Adding component failed. Add required component of type %s to the game object '%s' "
                                   "first.",
                                   ConcreteAlternatives(required).c_str(), gameObject.GetName()));
            return false;
        }
        if (!CollectComponentsWithoutAdding(gameObject, required, toAdd, visiting, error))
            return false;
    }
    // Appended after all requirements, so the type first asked for ends up last in the list;
    // AddComponent relies on that for its return value.
    toAdd.push_back(type);
    return true;
}

// The reference points into the shared tables and is valid until they are cleared.
// CollectComponentsWithoutAdding iterates over it while recursing, which works because lookups
// never insert.
const ComponentTypeSet& FindRequiredComponentsForComponent(const Vorla::Type* type)
{
    ComponentRules& rules = BuiltRules();
    auto found = rules.required.find(type);
    return found != rules.required.end() ? found->second : EmptySet();
}

const ComponentTypeSet& FindConflictingComponents(const Vorla::Type* type)
{
    ComponentRules& rules = BuiltRules();
    auto found = rules.conflicts.find(type);
    return found != rules.conflicts.end() ? found->second : EmptySet();
}

bool DoesComponentAllowMultipleInclusion(const Vorla::Type* type)
{
    const ComponentTypeSet& multiple = BuiltRules().multiple;
    return std::binary_search(multiple.begin(), multiple.end(), type);
}

// Destroys the sets, so references returned by the Find functions must not be kept across this
// call. The next query builds the tables afresh.
void CleanupComponentRequirements()
{
    ComponentRules& rules = Rules();
    rules.required.clear();
    rules.conflicts.clear();
    rules.multiple.clear();
    rules.initialized = false;
}

// Applies the rules of the type being added to the attached components, derived classes included,
// and returns the first offender in list order so that an error can name it.
Vorla::Component* FindConflictingComponent(GameObject& gameObject, const Vorla::Type* type)
{
    const ComponentTypeSet& conflicts = FindConflictingComponents(type);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
        for (const Vorla::Type* conflict : conflicts)
        {
            if (component->GetType()->IsDerivedFrom(conflict))
                return component;
        }
    }
    return nullptr;
}

// Answers only for duplicates and conflicts with attached components. Requirements, abstract types
// and a game object being destroyed are tested in CollectComponentsWithoutAdding.
bool CanAddComponent(GameObject& gameObject, const Vorla::Type* type)
{
    if (type == nullptr)
        return false;
    if (HasComponentDerivedFrom(gameObject, type) != nullptr && !DoesComponentAllowMultipleInclusion(type))
        return false;
    return FindConflictingComponent(gameObject, type) == nullptr;
}

// Skips the requirement, conflict and duplicate rules, apart from a second plain Transform.
// Callers that need them go through AddComponent.
Vorla::Component* AddComponentUnchecked(GameObject& gameObject, const Vorla::Type* type, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    // Compares exact types on purpose of the branch below: a Transform class that differs from the
    // present one is not an error but replaces it.
    if (type == TypeOf<Transform>() && gameObject.QueryComponentByExactType(TypeOf<Transform>()) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Object* produced = Object::Produce(TypeOf<Vorla::Component>(), type, 0, kMemBaseObject, kCreateObjectDefault);
    Vorla::Component* component = static_cast<Vorla::Component*>(produced);
    if (component == nullptr)
    {
        SetError(error, Format("Failure to create component of type '%s' (0x%08X)", type->GetName(),
                               static_cast<uint32_t>(type->GetPersistentTypeID())));
        return nullptr;
    }
    component->Reset();
    if (type->IsDerivedFrom(TypeOf<Transform>()))
    {
        Transform* transform = static_cast<Transform*>(component);
        if (gameObject.QueryComponent<Transform>() != nullptr)
        {
            // The replacement takes over place, children and pose of the old transform, which is
            // destroyed. This branch therefore calls ResetReplacement where the others run Reset
            // and SmartReset.
            gameObject.ReplaceTransformComponentInternal(transform);
            transform->ResetReplacement();
        }
        else
        {
            gameObject.AddFirstTransformComponentInternal(component);
            component->Reset();
            component->SmartReset();
        }
    }
    else
    {
        gameObject.AddComponentInternal(component);
        // The second Reset runs with the component attached, unlike the one above, so it and
        // SmartReset can reach the game object and its other components.
        component->Reset();
        component->SmartReset();
    }
    // Sent when the component is attached and reset but before its AwakeFromLoad below, so
    // receivers must not expect it to be awake.
    MessageData data;
    data.SetData(static_cast<Object*>(component), TypeOf<Vorla::Component>());
    gameObject.SendMessageAny(kDidAddComponent, data);
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Collects everything first, so a rule violation adds nothing. If creation fails halfway, null is
// returned but the components added before it stay on the game object.
Vorla::Component* AddComponent(GameObject& gameObject, const Vorla::Type* type, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    dynamic_array<const Vorla::Type*> toAdd(kMemTempAlloc);
    dynamic_array<const Vorla::Type*> visiting(kMemTempAlloc);
    if (!CollectComponentsWithoutAdding(gameObject, type, toAdd, visiting, error) || toAdd.empty())
        return nullptr;
    Vorla::Component* last = nullptr;
    for (const Vorla::Type* entry : toAdd)
    {
        // AddComponentUnchecked overwrites the text it is given. A separate string per step lets
        // messages be appended, and text the caller already had in error survives.
        core::string stepError;
        last = AddComponentUnchecked(gameObject, entry, &stepError);
        if (error != nullptr)
            *error += stepError;
        if (last == nullptr)
            return nullptr;
    }
    return last;
}

namespace
{
// While this is null, only engine classes can be added by name.
ScriptComponentByNameFunction s_ScriptComponentByName = nullptr;
}

void SetScriptComponentByNameFunction(ScriptComponentByNameFunction function)
{
    s_ScriptComponentByName = function;
}

// Engine components take precedence over scripts of the same name. className must not be null.
Vorla::Component* AddComponent(GameObject& gameObject, const char* className, core::string* error)
{
    // The prefix is 12 characters long, so "VorlaEngine.Light" is looked up as "Light". The
    // comparison is case-sensitive.
    if (std::strncmp(className, "VorlaEngine.", 12) == 0)
        className += 12;
    const Vorla::Type* type = Vorla::Type::FindTypeByName(className, Vorla::Type::kCaseSensitive);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Vorla::Component>()))
        return AddComponent(gameObject, type, error);
    Vorla::Component* script = nullptr;
    // A true result means that the function dealt with the name. Its script is returned even if
    // null, and its error text is kept; after false, the messages below replace it.
    if (s_ScriptComponentByName != nullptr && s_ScriptComponentByName(gameObject, className, error, &script))
        return script;
    if (type != nullptr)
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className));
    else
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", className));
    return nullptr;
}

GameObject& CreateGameObject(const core::string& name, const char* componentName, ...)
{
    va_list args;
    // va_end has to run in the function that called va_start, which is why CreateGameObjectV takes
    // a started list instead of its own variable arguments.
    va_start(args, componentName);
    GameObject& gameObject = CreateGameObjectV(name, true, Object::kHideFlagsNone, false, componentName, args);
    va_end(args);
    return gameObject;
}

GameObject& CreateGameObjectWithHideFlags(const core::string& name, bool activate, Object::HideFlags flags,
                                          const char* componentName, ...)
{
    va_list args;
    va_start(args, componentName);
    GameObject& gameObject = CreateGameObjectV(name, activate, flags, true, componentName, args);
    va_end(args);
    return gameObject;
}

// Appends without clearing, parents before their children and depth first. Without inactive ones,
// a game object that is not active contributes nothing, though the walk still goes on to its
// children.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const Vorla::Type* type,
                             dynamic_array<Vorla::Component*>& components)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component->Is(type))
                components.push_back(component);
        }
    }
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        // A child transform without a game object is skipped together with everything below it.
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            GetComponentsInChildren(*child, includeInactive, type, components);
    }
}

// The search starts at the game object itself and goes upwards, so the nearest match wins.
// Activation is not considered.
Vorla::Component* FindAncestorComponentImpl(GameObject& gameObject, const Vorla::Type* type)
{
    if (Vorla::Component* component = gameObject.QueryComponentByType(type))
        return component;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        // A parent without a game object is stepped over, and the search continues above it.
        if (parent->GetGameObjectPtr() == nullptr)
            continue;
        if (Vorla::Component* component = parent->GetGameObject().QueryComponentByType(type))
            return component;
    }
    return nullptr;
}

// Only active game objects are in the tagged list, so cameras on inactive ones are never found.
// New nodes go to the front; with several candidates, the one whose game object entered the list
// last wins. Null if there is no Camera class or no enabled match.
Vorla::Component* FindMainCamera()
{
    const Vorla::Type* cameraType = Vorla::Type::FindTypeByName("Camera", Vorla::Type::kCaseSensitive);
    if (cameraType == nullptr)
        return nullptr;
    const GameObjectList& tagged = GetGameObjectManager().taggedNodes;
    for (const GameObjectListNode* node = tagged.First(); node != tagged.End(); node = node->next)
    {
        GameObject& gameObject = *node->owner;
        if (gameObject.GetTag() != kMainCameraTag)
            continue;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component->Is(cameraType) && component->GetEnabled())
                return component;
        }
    }
    return nullptr;
}

// A component leads to the transform of its game object, or to null while it is not attached to
// one.
Transform* GetTransformFromComponentOrGameObject(Object* object)
{
    if (Vorla::Component* component = dynamic_pptr_cast<Vorla::Component>(object))
        return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().QueryComponent<Transform>() : nullptr;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        return gameObject->QueryComponent<Transform>();
    return nullptr;
}

// A GameObject named Player gives "Player (VorlaEngine.GameObject)".
core::string VorlaObjectToString(Object* object)
{
    if (object == nullptr)
        return core::string("null");
    return Format("%s (VorlaEngine.%s)", object->GetName(), object->GetClassName());
}

// Builds the path from the leaf upwards by putting each parent in front: "Hand", then "Arm/Hand",
// then "Root/Arm/Hand". Empty if the object has no transform.
core::string GetSceneHierarchyPath(Object* object)
{
    Transform* transform = GetTransformFromComponentOrGameObject(object);
    if (transform == nullptr)
        return core::string();
    core::string path;
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        const char* name = t->GetGameObjectPtr() != nullptr ? t->GetGameObject().GetName() : "";
        // The first name gets no slash. An unnamed parent still leaves its slash, as in "/Hand",
        // whereas an unnamed leaf leaves no trace.
        path = path.empty() ? core::string(name) : core::string(name) + "/" + path;
    }
    return path;
}

core::string GetSceneHierarchyPathDescriptive(Object* object)
{
    const core::string path = GetSceneHierarchyPath(object);
    // An empty path stays empty, so a message that includes the result shows no label with empty
    // quotes.
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}
