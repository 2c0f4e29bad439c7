/*
 * Starts the pre-order walk with the visit it was built for, and climbs single connections to find
 * the top of a run of one player type.
 */
#include "Runtime/Director/Core/PlayableTraverser.h"

void PreOrderPlayableTraverser::Traverse(DirectorVisitorInfo& info)
{
    if (m_Visit == &Playable::PrepareFrameVisitor)
        Playable::TraverseWithFrameVisitor(*this, info);
    else
        Walk(info, m_Visit);
}

Playable* PlayableTraverser::RootByType(Playable* playable, DirectorPlayerType type)
{
    Playable* node = playable;
    for (;;)
    {
        Playable* consumer = nullptr;
        for (int o = 0; o < node->GetOutputCount(); ++o)
        {
            Playable* connected = node->GetOutput(o).playable;
            if (connected == nullptr)
                continue;
            if (consumer != nullptr)
                return nullptr;
            consumer = connected;
        }
        if (consumer == nullptr)
            return node == playable && node->GetPlayerType() != type ? nullptr : node;
        // With A and B of the wanted type and C of another, A -> B -> C gives B.
        if (consumer->GetPlayerType() != type)
            return node;
        node = consumer;
    }
}
