#include "Runtime/Director/Core/PlayableTraverser.h"

void PreOrderPlayableTraverser::Traverse(DirectorVisitorInfo& info)
{
    if (m_Visit == &Playable::PrepareFrameVisitor)
        Playable::TraverseWithFrameVisitor(*this, info);
    else
        Walk(info, m_Visit);
}
