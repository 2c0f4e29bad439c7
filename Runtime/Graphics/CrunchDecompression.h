#pragma once
// Crunched (CRN) texture data turned back into plain block-compressed data,
// for the upload paths of devices that cannot sample CRN. Any thread.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// Decodes mipCount levels of every face into one new buffer: the faces back
// to back, each face the size of a whole mip chain of width x height, level 0
// first. On success size becomes the buffer's byte count and format the block
// format of the data (CRN formats 0, 1, 2, 10, 12 give 10, 11, 12, 34, 47; any
// other keeps the caller's); the caller frees the buffer under the label.
// On failure logs the error and returns null, leaving size and format alone.
uint8_t* DecompressCrunch(const void* data, uint32_t& size, TextureFormat& format, int mipCount, int width, int height, int faces,
                          MemLabelId label);
