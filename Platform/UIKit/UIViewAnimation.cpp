/*
 * Keeps two process-wide values without locking: the animation switch, and a nesting depth that
 * begin raises and commit lowers, with a surplus commit leaving it at zero.
 */
#include "Platform/UIKit/UIViewAnimation.h"

namespace uikit
{
namespace
{
bool g_AnimationsEnabled = true;
int g_TransactionDepth = 0;
} // namespace

bool AreViewAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

void SetViewAnimationsEnabled(bool enabled)
{
    g_AnimationsEnabled = enabled;
}

void CATransaction::begin()
{
    ++g_TransactionDepth;
}

void CATransaction::commit()
{
    if (g_TransactionDepth > 0)
        --g_TransactionDepth;
}

int CATransaction::Depth()
{
    return g_TransactionDepth;
}
} // namespace uikit
