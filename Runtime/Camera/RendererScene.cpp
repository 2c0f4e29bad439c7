/*
 * Keeps one node, one box and one visibility byte per renderer in three parallel arrays, where a
 * renderer's handle is its index in all three. While the prevent counter is non-zero, AddRenderer
 * and RemoveRenderer only queue their work, and ApplyPendingAddRemoveNodes carries it out at the
 * start of a camera render and at the end of NotifyInvisible. Finished culls mark visibility bits
 * through UpdateVisibility, and NotifyInvisible then ages those bits, so each renderer hears only
 * about changes of state.
 */
#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <algorithm>

namespace
{
RuntimeStatic<RendererScene, false> gRendererScene("RendererScene", "Camera", kMemRenderer, alignof(RendererScene),
                                                   kRuntimeStaticCreateOnInitialize, 0);

Renderer* AsRenderer(BaseRenderer* renderer)
{
    // An unchecked downcast, which holds because AddRendererInternal stores Renderer pointers in
    // the nodes.
    return static_cast<Renderer*>(renderer);
}
}

RendererScene& GetRendererScene()
{
    // Dereferences without a check; code that may run while no scene exists has to use the pointer
    // form, as SceneAfterCullingOutputReady does.
    return *gRendererScene.GetPtr();
}

RendererScene* GetRendererScenePtr()
{
    return gRendererScene.GetPtr();
}

RendererScene::RendererScene()
    : m_IntermediateRenderers(kMemRenderer), m_PendingAdd(kMemRenderer), m_PendingRemove(kMemRenderer),
      m_RendererNodes(kMemRenderer), m_BoundingBoxes(kMemRenderer), m_VisibilityStates(kMemRenderer)
{
}

RendererScene::~RendererScene()
{
    ClearIntermediateRenderers();
    CleanupUmbra();
}

int RendererScene::AddRenderer(Renderer* renderer)
{
    if (m_PreventAddRemoveRenderer == 0)
        return AddRendererInternal(renderer, renderer->GetLayer());

    // Reuses an entry already queued for this renderer, so repeated additions leave one entry and
    // the renderer enters the scene once.
    PendingAddInfo* entry = nullptr;
    for (size_t i = m_PendingAdd.size(); i-- > 0;)
    {
        if (m_PendingAdd[i].renderer == renderer)
        {
            entry = &m_PendingAdd[i];
            break;
        }
    }
    if (entry == nullptr)
        entry = &m_PendingAdd.emplace_back();
    entry->renderer = renderer;
    entry->addBeforeRemovals = true;
    // If the renderer's old node is still waiting for removal, this is a re-addition and has to
    // wait until that node is gone; otherwise it goes in ahead of the removals.
    for (int handle : m_PendingRemove)
    {
        if (m_RendererNodes[handle].renderer == static_cast<BaseRenderer*>(renderer))
        {
            entry->addBeforeRemovals = false;
            break;
        }
    }
    return -1;
}

// Grows all three arrays in step; adding to one alone would break the shared index. The new node
// goes last, so with 7 nodes present the handle is 7.
int RendererScene::AddRendererInternal(Renderer* renderer, int layer)
{
    SceneNode& node = m_RendererNodes.emplace_back();
    node = SceneNode();
    node.renderer = renderer;
    node.layer = uint32_t(layer);
    m_BoundingBoxes.emplace_back();
    m_VisibilityStates.push_back(0);
    return int(m_RendererNodes.size()) - 1;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= int(m_RendererNodes.size()))
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }

    SceneNode& node = m_RendererNodes[handle];
    BaseRenderer* removed = node.renderer;
    if (m_PreventAddRemoveRenderer != 0)
    {
        // Cancels an addition queued for the same renderer by nulling its entry rather than
        // erasing it, so the list keeps its length for a caller walking it by index.
        for (PendingAddInfo& pending : m_PendingAdd)
        {
            if (pending.renderer != nullptr && pending.renderer->GetSceneHandle() == handle)
            {
                pending.renderer = nullptr;
                break;
            }
        }
        // The node stays in the arrays for now, and the flag makes IsNodeVisibleFast reject it
        // until the queue is applied. The find below keeps a handle from being queued, and so
        // removed, twice.
        node.flags |= kSceneNodeRemovalPending;
        if (std::find(m_PendingRemove.begin(), m_PendingRemove.end(), handle) == m_PendingRemove.end())
            m_PendingRemove.push_back(handle);
        return removed;
    }

    // A static node is emptied in place, because moving another node into its slot would change
    // indices that have to stay fixed.
    if (handle < GetStaticObjectCount())
    {
        m_VisibilityStates[handle] = 0;
        node.renderer = nullptr;
        return removed;
    }

    // Fills the gap with the last node and tells that renderer its new handle. Removing 2 of 6
    // nodes moves node 5 to slot 2, so any handle or index list saved earlier may now point at
    // something else. An empty last node is just dropped, which CleanupUmbra's loop allows for.
    const int last = int(m_RendererNodes.size()) - 1;
    if (handle != last && m_RendererNodes[last].renderer != nullptr)
    {
        m_RendererNodes[handle] = m_RendererNodes[last];
        m_BoundingBoxes[handle] = m_BoundingBoxes[last];
        m_VisibilityStates[handle] = m_VisibilityStates[last];
        AsRenderer(m_RendererNodes[handle].renderer)->SetSceneHandle(handle);
    }
    m_RendererNodes.pop_back();
    m_BoundingBoxes.pop_back();
    m_VisibilityStates.pop_back();
    return removed;
}

void RendererScene::RemoveRendererFromPendingNodes(Renderer* renderer)
{
    for (PendingAddInfo& pending : m_PendingAdd)
    {
        if (pending.renderer == renderer)
        {
            pending.renderer = nullptr;
            return;
        }
    }
}

// Runs in three passes: plain additions, removals, then re-additions of renderers whose old node
// was among the removals. The prevent counter must be zero here, or RemoveRenderer would queue the
// handles again.
void RendererScene::ApplyPendingAddRemoveNodes()
{
    // Re-additions may append to the list; walk it by index.
    for (size_t i = 0; i < m_PendingAdd.size(); ++i)
    {
        if (m_PendingAdd[i].renderer != nullptr && m_PendingAdd[i].addBeforeRemovals)
            m_PendingAdd[i].renderer->PendingAddToScene();
    }
    if (!m_PendingRemove.empty())
    {
        // Largest first, so a swap-removal never moves a node still to be removed.
        std::sort(m_PendingRemove.begin(), m_PendingRemove.end());
        dynamic_array<int> removals(kMemTempAlloc);
        removals.swap(m_PendingRemove);
        // With 6 nodes and removals 2 and 5, 5 is popped first and node 4 then fills slot 2. In
        // the other order node 5 would move to slot 2 and handle 5 would be out of range.
        for (size_t i = removals.size(); i-- > 0;)
            RemoveRenderer(removals[i]);
    }
    for (size_t i = 0; i < m_PendingAdd.size(); ++i)
    {
        if (m_PendingAdd[i].renderer != nullptr && !m_PendingAdd[i].addBeforeRemovals)
            m_PendingAdd[i].renderer->PendingAddToScene();
    }
    m_PendingAdd.clear();
}

void RendererScene::BeginCameraRender()
{
    ApplyPendingAddRemoveNodes();
    if (m_OcclusionDataDirty)
    {
        m_OcclusionDataDirty = false;
        InitializeUmbra();
    }
}

void RendererScene::UpdateVisibility(const IndexList* lists)
{
    const int staticCount = GetStaticObjectCount();
    // Static indices are used as they are, while dynamic ones count from the first dynamic node
    // and need the offset.
    for (int i = 0; i < lists[kStaticRenderers].size; ++i)
        m_VisibilityStates[lists[kStaticRenderers].indices[i]] |= kVisibleThisFrame;
    for (int i = 0; i < lists[kDynamicRenderers].size; ++i)
        m_VisibilityStates[staticCount + lists[kDynamicRenderers].indices[i]] |= kVisibleThisFrame;

    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityStates.size(); ++i)
    {
        // Equality, not a bit test: a renderer also seen last frame has state 3 and one already
        // told this frame has 5, so neither is called again when another camera sees it.
        if (m_VisibilityStates[i] == kVisibleThisFrame && m_RendererNodes[i].renderer != nullptr)
        {
            m_VisibilityStates[i] |= kBecameVisibleSent;
            m_RendererNodes[i].renderer->RendererBecameVisible();
        }
    }
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::SceneAfterCullingOutputReady(const IndexList* lists, const RendererCullData* renderers)
{
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
        return;
    // Lists over other node arrays than this scene's index nothing of it.
    if (renderers != nullptr && (renderers[kStaticRenderers].nodes != scene->GetStaticSceneNodes() ||
                                 renderers[kDynamicRenderers].nodes != scene->GetDynamicSceneNodes()))
        return;
    scene->UpdateVisibility(lists);
}

// Closes the frame's visibility. State 5 or 3 becomes 2, meaning seen last frame; a state still at
// exactly 2 was not seen since, so its renderer is told and the state drops to 0. Additions and
// removals made by the callbacks are applied once the loop is over.
void RendererScene::NotifyInvisible()
{
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityStates.size(); ++i)
    {
        uint8_t& state = m_VisibilityStates[i];
        if (state == kVisibleLastFrame && m_RendererNodes[i].renderer != nullptr)
            m_RendererNodes[i].renderer->RendererBecameInvisible();
        state = uint8_t((state & kVisibleThisFrame) << 1);
    }
    SetPreventAddRemoveRenderer(false);
    ApplyPendingAddRemoveNodes();
}

void RendererScene::UpdatePreviousFrameData(int frameIndex, int)
{
    for (SceneNode& node : m_RendererNodes)
    {
        // Only renderers whose transform changed in the given frame are updated; the rest are
        // skipped.
        if (node.renderer != nullptr && node.renderer->m_TransformChangeFrame == frameIndex)
            node.renderer->UpdatePreviousFrameData();
    }
}

void RendererScene::InitializeUmbra()
{
    // No occlusion data reaches this player: the whole scene stays dynamic.
    CleanupUmbra();
}

void RendererScene::CleanupUmbra()
{
    m_OcclusionTome = nullptr;
    if (m_OcclusionRuntimeData != nullptr)
    {
        VORLA_FREE(kMemCulling, m_OcclusionRuntimeData);
        m_OcclusionRuntimeData = nullptr;
    }
    for (SceneNode& node : m_RendererNodes)
        node.occlusionIndex = -1;
    for (int i = 0; i < int(m_RendererNodes.size());)
    {
        // The index stays put after a removal, since the last node now sits in slot i and must be
        // checked too. The loop ends only because RemoveRenderer shrinks the array at once, so it
        // must not run while removals are queued.
        if (m_RendererNodes[i].renderer == nullptr)
            RemoveRenderer(i);
        else
            ++i;
    }
}
