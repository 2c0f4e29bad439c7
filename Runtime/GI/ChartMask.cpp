#include "Runtime/GI/ChartMask.h"

ChartMask* ChartMask::Create(int, int) { return nullptr; }
void ChartMask::Release() {}
bool ChartMask::Load(Geo::IGeoStream&) { return false; }
