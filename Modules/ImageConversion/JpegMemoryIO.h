#pragma once
// libjpeg's destination and source over memory: compressed output goes to a
// staging buffer handed to a callback whenever it fills, input comes through
// a decoder's read context in 64 KiB pieces. Both records live in the
// library's permanent pool and never suspend.

#include "Modules/ImageConversion/ImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

typedef void (*JpegWriteFunc)(void* userData, const uint8_t* bytes, uint32_t length);

// count (may be null) grows by the bytes of the last, partial buffer at the
// end; those bytes are the caller's to hand on. Without a callback a full
// buffer is counted as an overflow and lost.
void jpeg_memory_dest(j_compress_ptr cinfo, uint8_t* buffer, size_t size, size_t* count, void* userData,
                      JpegWriteFunc write);
// The bytes of the last buffer and the overflow count of the destination.
size_t jpeg_memory_dest_last_count(j_compress_ptr cinfo);
int jpeg_memory_dest_overflows(j_compress_ptr cinfo);

// Reads through the context; the end of the data is followed by an
// end-of-image marker, so truncated files decode as far as they go. Fills
// the buffer once right away.
void jpeg_user_src(j_decompress_ptr cinfo, const ImageDecoder::UserContext* context);
