#pragma once
// The CRN container decoder: turns crunched texture data back into plain GPU
// blocks (DXT1, DXT5, DXT5A, DXN, ETC1, ETC2 RGB, ETC2 RGBA with EAC alpha).
// Every failure is a false or null result; only failed allocations print a
// line. A context is used by one thread at a time; separate contexts share
// only the allocation callback.

#include <cstddef>
#include <cstdint>

namespace crnd
{
// CRN format codes.
enum crn_format : uint32_t
{
    cCRNFmtDXT1 = 0,
    cCRNFmtDXT3 = 1,
    cCRNFmtDXT5 = 2,
    cCRNFmtDXT5_CCxY = 3,
    cCRNFmtDXT5_xGxR = 4,
    cCRNFmtDXT5_xGBR = 5,
    cCRNFmtDXT5_AGBR = 6,
    cCRNFmtDXN_XY = 7,
    cCRNFmtDXN_YX = 8,
    cCRNFmtDXT5A = 9,
    cCRNFmtETC1 = 10,
    cCRNFmtETC2 = 11,
    cCRNFmtETC2A = 12,
};

const uint32_t cCRNHeaderMinSize = 74;
const uint32_t cCRNMaxLevels = 16;
// Where the fixed part of the header ends and the level offsets begin.
const uint32_t cCRNLevelOffsetsStart = 70;

struct crn_palette
{
    uint32_t m_ofs;
    uint32_t m_size;
    uint32_t m_num;
};

// The header fields the decoder reads, taken from the big-endian file.
struct crn_header
{
    uint32_t m_header_size;
    uint32_t m_data_size;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_levels;
    uint32_t m_faces;
    uint32_t m_format;
    uint32_t m_userdata0;
    uint32_t m_userdata1;
    crn_palette m_color_endpoints;
    crn_palette m_color_selectors;
    crn_palette m_alpha_endpoints;
    crn_palette m_alpha_selectors;
    uint32_t m_tables_size;
    uint32_t m_tables_ofs;
};

// m_struct_size must be set to sizeof(crn_texture_info) by the caller.
struct crn_texture_info
{
    uint32_t m_struct_size = sizeof(crn_texture_info);
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_levels = 0;
    uint32_t m_faces = 0;
    uint32_t m_bytes_per_block = 0;
    uint32_t m_userdata0 = 0;
    uint32_t m_userdata1 = 0;
    uint32_t m_format = 0;
    uint32_t m_reserved = 0;
};
static_assert(sizeof(crn_texture_info) == 40, "callers size the record as 40 bytes");

// Fills the header and returns the data when the header is valid, else null.
const void* crnd_get_header(crn_header& header, const void* pData, unsigned int data_size);
bool crnd_get_texture_info(const void* pData, unsigned int data_size, crn_texture_info* pInfo);
// Bytes of one output block of a CRN format code: 8 or 16.
unsigned int crnd_get_bytes_per_dxt_block(uint32_t format);

// A new unpack context over the data, which must outlive it; null on failure.
void* crnd_unpack_begin(const void* pData, unsigned int data_size);
// Unpacks one level of every face into pDst[face]; row_pitch_in_bytes 0 means
// tightly packed rows.
bool crnd_unpack_level(void* pContext, void** pDst, unsigned int dst_size_in_bytes, unsigned int row_pitch_in_bytes,
                       unsigned int level_index);
bool crnd_unpack_end(void* pContext);

// Memory: everything the decoder allocates goes through one realloc-style
// callback (pointer or null, wanted size with 0 meaning free, out actual size,
// whether the block may move, user data). It must be safe from any thread.
typedef void* (*crnd_realloc_func)(void* p, size_t size, size_t* pActual_size, bool movable, void* pUser_data);
extern crnd_realloc_func g_pRealloc;
extern void* g_pUser_data;

void* crnd_malloc(unsigned long size, unsigned long* pActual_size = nullptr);
void* crnd_realloc(void* p, unsigned long size, unsigned long* pActual_size = nullptr, bool movable = true);
void crnd_free(void* p);
} // namespace crnd
