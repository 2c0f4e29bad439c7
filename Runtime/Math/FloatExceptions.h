#pragma once

// Called once during engine start-up before graphics. On Linux the
// floating-point environment stays as the system sets it.
void InitFloatExceptions();
