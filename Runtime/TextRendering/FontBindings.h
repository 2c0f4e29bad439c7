#pragma once
// The script Font's internal calls; added to the runtime's registrations at start-up.

void RegisterFontBindings();
