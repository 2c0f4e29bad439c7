/*
 * Plugs memory buffers into libjpeg by filling in its destination and source manager callbacks.
 * Each record starts with libjpeg's own manager struct, so a callback can cast cinfo->dest or
 * cinfo->src back to the full record and reach its state. On output the library fills the staging
 * buffer, empties it through the write callback and leaves the tail for term_destination to
 * measure. On input each refill overwrites the one buffer, and skipping is built on refilling.
 */
#include "Modules/ImageConversion/JpegMemoryIO.h"

namespace
{
struct MemoryDestination
{
    jpeg_destination_mgr pub;
    uint8_t* buffer;
    size_t size;
    size_t lastCount;
    size_t* count;
    void* userData;
    JpegWriteFunc write;
    int overflows;
};

void dst_init_destination(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->size;
    dest->lastCount = 0;
    dest->overflows = 0;
}

boolean empty_output_buffer(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // libjpeg calls this when the buffer is full, so the whole size goes out, whatever
    // free_in_buffer says. These bytes are not added to count.
    if (dest->write != nullptr)
        dest->write(dest->userData, dest->buffer, uint32_t(dest->size));
    else
        ++dest->overflows;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->size;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo)
{
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // With a size of 4096 and 1000 bytes still free, the tail is 3096 bytes.
    dest->lastCount = dest->size - dest->pub.free_in_buffer;
    if (dest->count != nullptr)
        *dest->count += dest->lastCount;
}

constexpr size_t kInputBufferSize = 65536;

struct UserSource
{
    jpeg_source_mgr pub;
    const ImageDecoder::UserContext* context;
    // Two more bytes for the appended end-of-image marker.
    JOCTET buffer[kInputBufferSize + 2];
};

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    UserSource* src = reinterpret_cast<UserSource*>(cinfo->src);
    size_t got = 0;
    if (src->context != nullptr && src->context->read != nullptr)
        got = src->context->read(src->context->userData, src->buffer, kInputBufferSize);
    // A short read is taken as the end of the data, so the read callback must fill the request
    // until then. A read of 65535 bytes grows to 65537, which still fits thanks to the two spare
    // bytes.
    if (got < kInputBufferSize)
    {
        src->buffer[got++] = 0xFF;
        src->buffer[got++] = JPEG_EOI;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    UserSource* src = reinterpret_cast<UserSource*>(cinfo->src);
    size_t n = size_t(count);
    // Skipping 70000 bytes with 65536 buffered refills once and moves on by 4464. Once the reads
    // return nothing, each refill still yields the two marker bytes, so the loop ends.
    while (n > src->pub.bytes_in_buffer)
    {
        n -= src->pub.bytes_in_buffer;
        fill_input_buffer(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}
} // namespace

void jpeg_memory_dest(j_compress_ptr cinfo, uint8_t* buffer, size_t size, size_t* count, void* userData,
                      JpegWriteFunc write)
{
    // A second call reuses the record, so an existing cinfo->dest must have been made here.
    if (cinfo->dest == nullptr)
        cinfo->dest = static_cast<jpeg_destination_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.init_destination = dst_init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    dest->buffer = buffer;
    dest->size = size;
    dest->lastCount = 0;
    dest->count = count;
    dest->userData = userData;
    dest->write = write;
    dest->overflows = 0;
}

size_t jpeg_memory_dest_last_count(j_compress_ptr cinfo)
{
    return reinterpret_cast<MemoryDestination*>(cinfo->dest)->lastCount;
}

int jpeg_memory_dest_overflows(j_compress_ptr cinfo)
{
    return reinterpret_cast<MemoryDestination*>(cinfo->dest)->overflows;
}

void jpeg_user_src(j_decompress_ptr cinfo, const ImageDecoder::UserContext* context)
{
    if (cinfo->src == nullptr)
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(UserSource)));
    UserSource* src = reinterpret_cast<UserSource*>(cinfo->src);
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->context = context;
    // Must come last: the refill reads through the context set just above.
    fill_input_buffer(cinfo);
}
