#pragma once
// Which colour gamuts the display can show. The fixed device's screen has no
// wide gamut: it shows sRGB (gamut 0) only.

bool PlatformIsColorGamutSupported(int gamut);
