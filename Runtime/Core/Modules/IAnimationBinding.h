#pragma once
// Custom animation bindings: objects that get and set a property that has no
// plain field (a renderer's material, a behaviour's enabled state, a rect
// transform's anchors). Their owners register them with the animation module
// (IAnimation::RegisterIAnimationBinding) at class start-up; the module's
// binding cache hands them the curves it binds to them. Main thread.
//
// A binding is named by its attribute (the CRC-32 of the property path, or
// whatever the binding generated) and whether its curve carries object
// references: those are all a custom binding reads of a clip's binding record,
// so this header stays below the animation library.

#include "Runtime/Core/String.h"

#include <cstdint>

class IAnimationBinding;
class Object;
namespace Vorla { class Type; }

namespace VorlaEngine
{
namespace Animation
{
// What a bound curve writes into.
enum BoundCurveKind : int32_t
{
    kUnbound = 0,
    kBindFloat = 5,
    // A boolean held in one byte.
    kBindFloatToBool = 6,
    // The game object's own active state.
    kBindGameObjectActive = 7,
    // An object reference held in a script field.
    kBindScriptObjectReference = 9,
    kBindFloatToInt = 10,
    kBindFloatToEnum = 11,
    // Any other value is the number of the custom binding that handles the
    // curve (transform curves hold their transform attribute instead).
};

// One resolved binding: where each frame's value goes.
struct BoundCurve
{
    // The value's address; a custom binding may keep its own index here.
    void* valueAddress = nullptr;
    int32_t bindKind = kUnbound;
    IAnimationBinding* bindingHandler = nullptr;
    // The component or game object that owns the value.
    Object* boundObject = nullptr;
};
} // namespace Animation
} // namespace VorlaEngine

// Custom bindings are numbered below this.
constexpr int kAnimationBindingTableSize = 31;

class IAnimationBinding
{
public:
    typedef VorlaEngine::Animation::BoundCurve BoundCurve;

    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    // Whether the property path is animatable; fills the binding's attribute.
    virtual bool GenerateBinding(const core::string& attribute, bool pptrCurve, uint32_t& outAttribute) const = 0;
    // The type of the bound value, null when the attribute does not bind on
    // the target; on success the curve is ready for the get and set calls.
    virtual const Vorla::Type* BindValue(Object& target, uint32_t attribute, bool pptrCurve, BoundCurve& bound) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return core::string(); }
    virtual core::string CurveAttributeToSerializedPath(const BoundCurve&) const { return core::string(); }

protected:
    ~IAnimationBinding() {}
};
