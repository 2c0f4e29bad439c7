#pragma once
// Whether view changes animate (the platform's class-wide switch on views),
// and the grouping of layer changes into one transaction. Main thread.

namespace uikit
{
// On until switched off.
bool AreViewAnimationsEnabled();
void SetViewAnimationsEnabled(bool enabled);

// Nested begin/commit pairs; changes show when the outermost commits.
class CATransaction
{
public:
    static void begin();
    static void commit();
    // How many begins are not yet committed.
    static int Depth();
};
} // namespace uikit
