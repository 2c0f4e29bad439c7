/*
 * Provides the start-up hook for floating-point settings, with nothing to do.
 */
#include "Runtime/Math/FloatExceptions.h"

void InitFloatExceptions()
{
}
