/*
 * Accepts gamut 0 alone; any other value, negative ones included, gives false.
 */
#include "Platform/UIKit/ColorGamut.h"

bool PlatformIsColorGamutSupported(int gamut)
{
    return gamut == 0;
}
