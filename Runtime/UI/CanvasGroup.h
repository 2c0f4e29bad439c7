#pragma once
// Controls a whole subtree of UI elements: its alpha multiplies the alpha of
// every canvas renderer and canvas below it, and its interaction flags are
// read by the UI framework. Whenever its effect may have changed it tells
// the subtree with "OnCanvasGroupChanged". Main thread only.

#include "Runtime/GameCode/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    VORLA_DECLARE_OBJECT(CanvasGroup, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(CanvasGroup)
public:
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    // Stored clamped to [0, 1]; an enabled group tells its subtree.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetInteractable(bool value) { m_Interactable = value; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    void SendCanvasGroupChangedAlways();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

void RegisterClass_CanvasGroup();

// The product of the enabled groups' alphas from t up to (not including)
// stop, times x; a group that ignores its parents ends the walk without x.
float CalculateNestedAlpha(Transform* t, const Transform* stop, float x);
} // namespace UI
