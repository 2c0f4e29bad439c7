#include "Runtime/GI/Enlighten/VorlaGeoStream.h"

VorlaGeoStream::~VorlaGeoStream() {}
size_t VorlaGeoStream::Read(void*, size_t, size_t) { return 0; }
bool VorlaGeoStream::SetPosition(uint64_t position) { m_Position = position; return true; }
size_t VorlaGeoStream::Write(const void*, size_t, size_t) { return 0; }
uint64_t VorlaGeoStream::GetBytesLeft() const { return 0; }
bool VorlaGeoStream::FlushWriteCache() { return false; }
