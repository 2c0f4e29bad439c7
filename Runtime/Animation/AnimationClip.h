#pragma once
// An animation clip: the muscle constant its curves were compiled into (its
// runtime data, which the clip does not own), its events sorted by time, its
// float curves, the generic bindings that name what each curve animates, and
// the objects its object-reference curves index. In memory only (see
// AnimationAssetObjects.h). Main thread.

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/AnimationCurve.h"

#include <cstdint>

namespace jorvel { namespace animation { struct ClipMuscleConstant; } }
struct AnimationClipEventInfo;
namespace Vorla { class Component; }

class AnimationClip : public NamedObject
{
    VORLA_DECLARE_OBJECT(AnimationClip, NamedObject)
public:
    // A float curve and the property it animates.
    struct FloatCurve
    {
        core::string path{kMemAnimation};
        core::string attribute{kMemAnimation};
        int32_t persistentTypeID = 0;
        AnimationCurve curve{kMemAnimation};
    };

    typedef dynamic_array<VorlaEngine::Animation::GenericBinding> GenericBindingArray;
    typedef dynamic_array<AnimationEvent> EventArray;

    // Null when the clip has no runtime data or it is not marked valid.
    const jorvel::animation::ClipMuscleConstant* GetRuntimeAsset() const { return m_MuscleClipValid ? m_MuscleClip : nullptr; }
    bool IsJorvelDataValid() const { return GetRuntimeAsset() != nullptr; }
    // Marks the data valid when it is not null.
    void SetRuntimeAsset(const jorvel::animation::ClipMuscleConstant* constant);
    void SetJorvelDataValid(bool valid) { m_MuscleClipValid = valid && m_MuscleClip != nullptr; }

    // Seconds from the runtime data's start to its stop time; 0 without runtime data.
    virtual float GetLength() const;
    // The runtime data's loop-time flag; false without runtime data.
    virtual bool IsLooping() const;

    // Sorted by time; equal times keep the order they were given in.
    const EventArray& GetEvents() const { return m_Events; }
    void SetEvents(const AnimationEvent* events, size_t count);
    bool HasEvents() const { return !m_Events.empty(); }

    const dynamic_array<FloatCurve>& GetFloatCurves() const { return m_FloatCurves; }
    dynamic_array<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }

    // In the order of the runtime data's curves.
    const GenericBindingArray& GetGenericBindings() const { return m_GenericBindings; }
    GenericBindingArray& GetGenericBindings() { return m_GenericBindings; }

    // The objects that object-reference curves index.
    const dynamic_array<PPtr<Object>>& GetObjectReferences() const { return m_ObjectReferences; }
    dynamic_array<PPtr<Object>>& GetObjectReferences() { return m_ObjectReferences; }

    // Fires the events lying in the info's interval, across loop wraps and
    // backwards, to the script components of the component's game object.
    void FireAnimationEvents(const AnimationClipEventInfo& info, Vorla::Component& component);

private:
    const jorvel::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    bool m_MuscleClipValid = false;
    EventArray m_Events{kMemAnimation};
    dynamic_array<FloatCurve> m_FloatCurves{kMemAnimation};
    GenericBindingArray m_GenericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> m_ObjectReferences{kMemAnimation};
};

void RegisterClass_AnimationClip();
