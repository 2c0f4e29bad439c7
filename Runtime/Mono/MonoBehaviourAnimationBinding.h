#pragma once
// Curves on a script behaviour's "m_Enabled" switch it on beyond +-0.001 and
// off otherwise; handed to the animation module at class start-up when that
// module is present. Main thread.

// The custom binding number of script behaviours.
enum { kMonoBehaviourPropertyBinding = 24 };

void InitializeMonoBehaviourAnimationBindingInterface();
