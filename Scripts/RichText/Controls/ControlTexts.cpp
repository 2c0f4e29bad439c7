#include "Scripts/RichText/Controls/ControlTexts.h"

namespace Scrivo
{
const char* const kTweenRunnerNoHostWarning = "No host behaviour to run the tween on; the tween is ignored.";
} // namespace Scrivo
