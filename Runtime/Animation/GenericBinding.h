#pragma once
// One animated property as a clip names it: the target's transform path
// hash, the property (a transform attribute or the CRC-32 of a field path),
// the target's type and script, and what kind of values its curves carry.
// The animator gives every distinct binding of its clips one value slot;
// the order, hash and equality below decide what counts as distinct.

#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>

class MonoScript;

namespace VorlaEngine
{
namespace Animation
{
struct GenericBinding
{
    uint32_t pathHash = 0;
    uint32_t attribute = 0;
    PPtr<MonoScript> script;
    int32_t persistentTypeID = 0;
    uint8_t customBindingType = 0;
    uint8_t pptrCurve = 0;
    uint8_t intCurve = 0;
};

// Stored type IDs of the two targets the bindings treat specially.
enum
{
    kTransformPersistentTypeID = 4,
    kAnimatorPersistentTypeID = 95
};

// The attributes of a transform target.
enum TransformBindingAttribute
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4
};

// On an animator target: the binding drives a humanoid muscle.
enum { kBindMuscle = 8 };

inline bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.persistentTypeID == kTransformPersistentTypeID;
}

// Both rotation forms share one kind, so a quaternion and an Euler curve of
// one property land in one slot.
inline uint32_t BindingKind(uint32_t attribute)
{
    return attribute == kBindTransformEuler ? static_cast<uint32_t>(kBindTransformRotation) : attribute;
}

inline bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}

// Curves a transform attribute takes (position 3, rotation 4, scale 3,
// Euler 3); any other attribute takes 1.
inline int GetCurveCountForBindingType(uint32_t attribute)
{
    switch (attribute)
    {
        case kBindTransformRotation: return 4;
        case kBindTransformPosition:
        case kBindTransformScale:
        case kBindTransformEuler: return 3;
        default: return 1;
    }
}

// Non-transform bindings always take one curve.
inline int GetCurveCount(const GenericBinding& binding)
{
    return IsTransformBinding(binding) ? GetCurveCountForBindingType(binding.attribute) : 1;
}

inline bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.persistentTypeID == kAnimatorPersistentTypeID && binding.customBindingType == kBindMuscle;
}

// Transforms first: positions, then rotations of both forms, then scales,
// each by path hash; other targets by type, reference flag, custom type,
// path, script and attribute kind.
bool operator<(const GenericBinding& a, const GenericBinding& b);

// path hash XOR (0x20002 for either rotation form, else attribute * 0x10001).
struct GenericBindingHashFunctor
{
    uint32_t operator()(const GenericBinding& binding) const
    {
        const uint32_t salt = IsRotationAttribute(binding.attribute) ? 0x20002u : binding.attribute * 0x10001u;
        return binding.pathHash ^ salt;
    }
};

// Two bindings share a value slot. Different script IDs still match when
// both resolve to scripts of one class (main thread: it resolves them).
struct GenericBindingValueArrayUnique
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const;
};

} // namespace Animation
} // namespace VorlaEngine
