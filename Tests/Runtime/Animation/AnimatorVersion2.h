/*
 * Passes an animator's fields, in the version-2 order, to whatever transfer function is given.
 * Transfer is the single description of the layout, so the order of its calls and its alignment
 * points is the format itself. The constructor's flag picks between the two layouts and is never
 * transferred itself.
 */
#pragma once
// The animator's fields as the version-2 writer declared them: no update
// mode, and "m_AnimatePhysics" after the root-motion toggles when it is there.

#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>

struct AnimatorVersion2
{
    explicit AnimatorVersion2(bool withAnimatePhysics = true) : withAnimatePhysics(withAnimatePhysics) {}
    bool withAnimatePhysics;
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Avatar;
    PPtr<Object> m_Controller;
    int32_t m_CullingMode = 0;
    bool m_ApplyRootMotion = false, m_LinearVelocityBlending = false, m_AnimatePhysics = false;
    bool m_HasTransformHierarchy = true, m_AllowConstantClipSamplingOptimization = true;
    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // m_Enabled takes one byte, so padding is needed before the reference that follows.
        transfer.Align();
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending");
        if (withAnimatePhysics)
            transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // Two or three one-byte toggles come before this point; aligning here lets the next field
        // start on a boundary in both layouts.
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
        transfer.Align();
    }
};
