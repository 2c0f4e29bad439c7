#include "External/TextureCompressors/Crunch/crn_decomp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "blocks are written as little-endian words");

namespace crnd
{
namespace
{
const uint32_t cMagicValue = 0x1EF9CABD;
const size_t cMaxAllocSize = 0x7FFF0000;
const uint32_t cMaxCodeSize = 16;
const uint32_t cMaxTableBits = 11;
const uint32_t cNumCodeLengthSymbols = 21;

const uint8_t g_most_probable_codelength_codes[cNumCodeLengthSymbols] = { 17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16 };
const uint8_t g_dxt5_from_linear[8] = { 0, 2, 3, 4, 5, 6, 7, 1 };
const uint8_t g_dxt1_from_linear[4] = { 0, 2, 3, 1 };
const uint8_t g_etc_from_linear[4] = { 3, 2, 0, 1 };

void crnd_assert(const char* text)
{
    char line[256];
    snprintf(line, sizeof(line), "%s(%u): Assertion failure: \"%s\"\n", "crn_decomp.cpp", 2011u, text);
    fputs(line, stdout);
    fflush(stdout);
}

void* crnd_default_realloc(void* p, size_t size, size_t* pActual_size, bool movable, void*)
{
    void* result = nullptr;
    size_t actual = 0;
    if (!p)
    {
        result = malloc(size);
        actual = result ? malloc_usable_size(result) : 0;
    }
    else if (!size)
    {
        free(p);
    }
    else if (movable)
    {
        result = realloc(p, size);
        actual = malloc_usable_size(result ? result : p);
    }
    else
    {
        actual = malloc_usable_size(p);
    }
    if (pActual_size)
        *pActual_size = actual;
    return result;
}

uint32_t ReadBE(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

crn_palette ReadPalette(const uint8_t* p)
{
    return crn_palette{ ReadBE(p, 3), ReadBE(p + 3, 3), ReadBE(p + 6, 2) };
}

// A palette, table or level range inside the data.
bool RangeInside(uint32_t ofs, uint32_t size, uint32_t data_size)
{
    return ofs <= data_size && size <= data_size - ofs;
}

// A growable array over the decoder's allocator; a failed growth keeps the
// old contents and reports false.
template<class T>
class crnd_vector
{
public:
    crnd_vector() = default;
    crnd_vector(const crnd_vector&) = delete;
    crnd_vector& operator=(const crnd_vector&) = delete;
    ~crnd_vector() { crnd_free(m_p); }

    bool resize(uint32_t size)
    {
        if (size > m_capacity)
        {
            const unsigned long bytes = (unsigned long)size * sizeof(T);
            if (bytes / sizeof(T) != size)
                return false;
            T* grown = static_cast<T*>(m_p ? crnd_realloc(m_p, bytes, nullptr, true) : crnd_malloc(bytes));
            if (!grown)
                return false;
            m_p = grown;
            m_capacity = size;
        }
        m_size = size;
        return true;
    }
    void clear() { m_size = 0; }
    uint32_t size() const { return m_size; }
    T* data() { return m_p; }
    const T* data() const { return m_p; }
    T& operator[](uint32_t i) { return m_p[i]; }
    const T& operator[](uint32_t i) const { return m_p[i]; }

private:
    T* m_p = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

uint32_t compute_decoder_table_bits(uint32_t num_syms)
{
    if (num_syms <= 16)
        return 0;
    uint32_t log2 = 0;
    while ((1u << log2) < num_syms)
        ++log2;
    return 1 + log2 < cMaxTableBits ? 1 + log2 : cMaxTableBits;
}
} // namespace

namespace prefix_coding
{
// Per code length L (index L - 1): the exclusive last left-aligned 16-bit
// code, and the sorted-symbol index of its first code minus that code.
struct decoder_tables
{
    uint32_t m_num_syms = 0;
    uint32_t m_total_used_syms = 0;
    uint32_t m_table_bits = 0;
    uint32_t m_max_codes[cMaxCodeSize] = {};
    int32_t m_val_ptrs[cMaxCodeSize] = {};
    crnd_vector<uint16_t> m_sorted_symbols;
    crnd_vector<uint32_t> m_lookup;

    bool init(uint32_t num_syms, const uint8_t* code_sizes, uint32_t table_bits);
};

bool decoder_tables::init(uint32_t num_syms, const uint8_t* code_sizes, uint32_t table_bits)
{
    if (!num_syms || table_bits > cMaxTableBits)
        return false;
    m_num_syms = num_syms;
    uint32_t counts[cMaxCodeSize + 1] = {};
    for (uint32_t i = 0; i < num_syms; ++i)
        ++counts[code_sizes[i]];

    uint32_t first_sorted[cMaxCodeSize + 1] = {};
    uint32_t first_code[cMaxCodeSize + 1] = {};
    uint32_t used = 0, code = 0;
    for (uint32_t len = 1; len <= cMaxCodeSize; ++len)
    {
        first_code[len] = code;
        first_sorted[len] = used;
        // A code set that does not fit its lengths is refused rather than
        // decoded with overlapping codes.
        if (code + counts[len] > (1u << len))
            return false;
        m_max_codes[len - 1] = (code + counts[len]) << (cMaxCodeSize - len);
        m_val_ptrs[len - 1] = int32_t(used) - int32_t(code);
        used += counts[len];
        code = (code + counts[len]) << 1;
    }
    m_total_used_syms = used;
    if (!m_sorted_symbols.resize(used ? used : 1))
        return false;
    uint32_t next[cMaxCodeSize + 1];
    memcpy(next, first_sorted, sizeof(next));
    for (uint32_t i = 0; i < num_syms; ++i)
        if (code_sizes[i])
            m_sorted_symbols[next[code_sizes[i]]++] = uint16_t(i);

    m_table_bits = table_bits;
    if (table_bits)
    {
        if (!m_lookup.resize(1u << table_bits))
            return false;
        memset(m_lookup.data(), 0xFF, sizeof(uint32_t) << table_bits);
        uint32_t codes[cMaxCodeSize + 1];
        memcpy(codes, first_code, sizeof(codes));
        for (uint32_t i = 0; i < num_syms; ++i)
        {
            const uint32_t len = code_sizes[i];
            if (!len || len > table_bits)
                continue;
            const uint32_t c = codes[len]++;
            const uint32_t start = c << (table_bits - len);
            const uint32_t fill = 1u << (table_bits - len);
            for (uint32_t j = 0; j < fill; ++j)
                m_lookup[start + j] = (len << 16) | i;
        }
    }
    return true;
}
} // namespace prefix_coding

class static_huffman_data_model
{
public:
    void clear()
    {
        m_total_syms = 0;
        m_code_sizes.clear();
    }
    bool init(uint32_t total_syms)
    {
        m_total_syms = total_syms;
        if (!m_code_sizes.resize(total_syms))
            return false;
        memset(m_code_sizes.data(), 0, total_syms);
        return true;
    }
    bool prepare_decoder_tables()
    {
        return m_tables.init(m_total_syms, m_code_sizes.data(), compute_decoder_table_bits(m_total_syms));
    }
    uint32_t get_total_syms() const { return m_total_syms; }
    uint8_t* code_sizes() { return m_code_sizes.data(); }

    uint32_t m_total_syms = 0;
    crnd_vector<uint8_t> m_code_sizes;
    prefix_coding::decoder_tables m_tables;
};

class symbol_codec
{
public:
    bool start_decoding(const uint8_t* pBuf, uint32_t buf_size)
    {
        if (!buf_size)
            return false;
        m_pDecode_buf_next = pBuf;
        m_pDecode_buf_end = pBuf + buf_size;
        m_bit_buf = 0;
        m_bit_count = 0;
        return true;
    }

    uint32_t get_bits(uint32_t num_bits)
    {
        if (!num_bits)
            return 0;
        while (m_bit_count < int(num_bits))
        {
            m_bit_buf |= uint32_t(next_byte()) << (24 - m_bit_count);
            m_bit_count += 8;
        }
        const uint32_t result = m_bit_buf >> (32 - num_bits);
        m_bit_buf <<= num_bits;
        m_bit_count -= int(num_bits);
        return result;
    }

    uint32_t decode_bits(uint32_t num_bits)
    {
        if (num_bits <= 16)
            return get_bits(num_bits);
        const uint32_t high = get_bits(num_bits - 16);
        return (high << 16) | get_bits(16);
    }

    // An empty model decodes as symbol 0 without consuming bits.
    uint32_t decode(const static_huffman_data_model& model)
    {
        const prefix_coding::decoder_tables& tables = model.m_tables;
        if (!model.m_total_syms)
            return 0;
        if (m_bit_count < 16)
        {
            const uint32_t c0 = next_byte();
            const uint32_t c1 = next_byte();
            m_bit_buf |= ((c0 << 8) | c1) << (16 - m_bit_count);
            m_bit_count += 16;
        }
        else if (m_bit_count < 24)
        {
            m_bit_buf |= uint32_t(next_byte()) << (24 - m_bit_count);
            m_bit_count += 8;
        }

        uint32_t symbol = 0, len = 0;
        uint32_t first_len = 1;
        if (tables.m_table_bits)
        {
            const uint32_t entry = tables.m_lookup[m_bit_buf >> (32 - tables.m_table_bits)];
            if (entry != 0xFFFFFFFFu)
            {
                symbol = entry & 0xFFFF;
                len = entry >> 16;
            }
            first_len = tables.m_table_bits + 1;
        }
        if (!len)
        {
            const uint32_t k = m_bit_buf >> 16;
            for (uint32_t l = first_len; l <= cMaxCodeSize; ++l)
            {
                if (k < tables.m_max_codes[l - 1])
                {
                    const int32_t index = tables.m_val_ptrs[l - 1] + int32_t(k >> (cMaxCodeSize - l));
                    if (index >= 0 && uint32_t(index) < tables.m_total_used_syms)
                    {
                        symbol = tables.m_sorted_symbols[uint32_t(index)];
                        len = l;
                    }
                    break;
                }
            }
        }
        m_bit_buf <<= len;
        m_bit_count -= int(len);
        return symbol;
    }

    bool decode_receive_static_data_model(static_huffman_data_model& model)
    {
        const uint32_t total_syms = get_bits(14);
        if (!total_syms)
        {
            model.clear();
            return true;
        }
        if (!model.init(total_syms))
            return false;

        const uint32_t num_codelength_codes_to_send = get_bits(5);
        if (num_codelength_codes_to_send < 1 || num_codelength_codes_to_send > cNumCodeLengthSymbols)
            return false;
        static_huffman_data_model dm;
        if (!dm.init(cNumCodeLengthSymbols))
            return false;
        for (uint32_t i = 0; i < num_codelength_codes_to_send; ++i)
            dm.code_sizes()[g_most_probable_codelength_codes[i]] = uint8_t(get_bits(3));
        if (!dm.prepare_decoder_tables())
            return false;

        uint8_t* sizes = model.code_sizes();
        uint32_t ofs = 0;
        while (ofs < total_syms)
        {
            const uint32_t code = decode(dm);
            if (code <= cMaxCodeSize)
            {
                sizes[ofs++] = uint8_t(code);
                continue;
            }
            uint32_t run = 0;
            if (code == 17)
                run = get_bits(3) + 3;
            else if (code == 18)
                run = get_bits(7) + 11;
            else if (code == 19)
                run = get_bits(2) + 3;
            else if (code == 20)
                run = get_bits(6) + 7;
            else
                return false;
            if (run > total_syms - ofs)
                return false;
            if (code >= 19)
            {
                if (!ofs || !sizes[ofs - 1])
                    return false;
                memset(sizes + ofs, sizes[ofs - 1], run);
            }
            ofs += run;
        }
        return model.prepare_decoder_tables();
    }

private:
    uint8_t next_byte() { return m_pDecode_buf_next < m_pDecode_buf_end ? *m_pDecode_buf_next++ : 0; }

    const uint8_t* m_pDecode_buf_next = nullptr;
    const uint8_t* m_pDecode_buf_end = nullptr;
    uint32_t m_bit_buf = 0;
    int m_bit_count = 0;
};

namespace
{
bool IsEtcFormat(uint32_t format)
{
    return format >= cCRNFmtETC1 && format <= cCRNFmtETC2A;
}

// A selector's linear 2-bit index of pixel (x, y) placed at ETC pixel n:
// the most significant bit at bit (n + 8) mod 16, the least 16 higher.
uint32_t EtcSelectorBits(uint32_t etc_index, uint32_t n)
{
    const uint32_t bit = (n + 8) & 15;
    return ((etc_index >> 1) << bit) | ((etc_index & 1) << (bit + 16));
}

void WriteEacField(uint64_t field, uint16_t* words)
{
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i)
        bytes[i] = uint8_t(field >> (40 - 8 * i));
    memcpy(words, bytes, 6);
}
} // namespace

class crn_unpacker
{
public:
    struct block_buffer_element
    {
        uint16_t endpoint_reference;
        uint16_t color_endpoint_index;
        uint16_t alpha0_endpoint_index;
        uint16_t alpha1_endpoint_index;
    };

    crn_unpacker() : m_magic(cMagicValue) {}
    ~crn_unpacker() { m_magic = 0; }

    bool is_valid() const { return m_magic == cMagicValue; }

    bool init(const void* pData, uint32_t data_size)
    {
        if (!crnd_get_header(m_header, pData, data_size))
            return false;
        m_pData = static_cast<const uint8_t*>(pData);
        m_data_size = data_size;
        // Ranges the container itself must keep: the level offsets inside the
        // header and the data, and every palette and table range in the data.
        const crn_header& h = m_header;
        if (!h.m_levels || h.m_levels > cCRNMaxLevels || !h.m_faces || h.m_faces > 6 || !h.m_width || !h.m_height)
            return false;
        if (cCRNLevelOffsetsStart + 4 * h.m_levels > h.m_header_size || h.m_header_size > data_size)
            return false;
        for (uint32_t i = 0; i < h.m_levels; ++i)
            m_level_ofs[i] = ReadBE(m_pData + cCRNLevelOffsetsStart + 4 * i, 4);
        const crn_palette* palettes[4] = { &h.m_color_endpoints, &h.m_color_selectors, &h.m_alpha_endpoints, &h.m_alpha_selectors };
        for (const crn_palette* p : palettes)
            if (p->m_num && !RangeInside(p->m_ofs, p->m_size, data_size))
                return false;
        return init_tables() && decode_palettes();
    }

    bool unpack_level(void** pDst, uint32_t dst_size_in_bytes, uint32_t row_pitch_in_bytes, uint32_t level_index)
    {
        const crn_header& h = m_header;
        if (level_index >= h.m_levels)
            return false;
        for (uint32_t f = 0; f < h.m_faces; ++f)
            if (!pDst[f])
                return false;
        const uint32_t begin = m_level_ofs[level_index];
        const uint32_t end = level_index + 1 < h.m_levels ? m_level_ofs[level_index + 1] : m_data_size;
        if (begin >= end || end > m_data_size)
            return false;

        const uint32_t width = (h.m_width >> level_index) ? (h.m_width >> level_index) : 1;
        const uint32_t height = (h.m_height >> level_index) ? (h.m_height >> level_index) : 1;
        const uint32_t blocks_x = (width + 3) >> 2;
        const uint32_t blocks_y = (height + 3) >> 2;
        const uint32_t block_size = crnd_get_bytes_per_dxt_block(h.m_format);
        const uint32_t minimal_row_pitch = block_size * blocks_x;
        if (!row_pitch_in_bytes)
            row_pitch_in_bytes = minimal_row_pitch;
        else if ((row_pitch_in_bytes & 3) || row_pitch_in_bytes < minimal_row_pitch)
            return false;
        if (uint64_t(dst_size_in_bytes) < uint64_t(row_pitch_in_bytes) * blocks_y)
            return false;

        if (!m_codec.start_decoding(m_pData + begin, end - begin))
            return false;
        Level level{ reinterpret_cast<uint8_t**>(pDst), row_pitch_in_bytes, blocks_x, blocks_y };
        switch (h.m_format)
        {
        case cCRNFmtDXT1:
            return unpack_dxt1(level);
        case cCRNFmtDXT5:
        case cCRNFmtDXT5_CCxY:
        case cCRNFmtDXT5_xGxR:
        case cCRNFmtDXT5_xGBR:
        case cCRNFmtDXT5_AGBR:
            return unpack_dxt5(level);
        case cCRNFmtDXT5A:
            return unpack_dxt5a(level);
        case cCRNFmtDXN_XY:
        case cCRNFmtDXN_YX:
            return unpack_dxn(level);
        case cCRNFmtETC1:
        case cCRNFmtETC2:
            return unpack_etc(level, false);
        case cCRNFmtETC2A:
            return unpack_etc(level, true);
        default:
            return false;
        }
    }

private:
    struct Level
    {
        uint8_t** faces;
        uint32_t row_pitch;
        uint32_t blocks_x;
        uint32_t blocks_y;
    };

    bool init_tables()
    {
        const crn_header& h = m_header;
        if (!h.m_tables_size || !RangeInside(h.m_tables_ofs, h.m_tables_size, m_data_size))
            return false;
        if (!m_codec.start_decoding(m_pData + h.m_tables_ofs, h.m_tables_size))
            return false;
        if (!m_codec.decode_receive_static_data_model(m_reference_encoding_dm))
            return false;
        if (!h.m_color_endpoints.m_num && !h.m_alpha_endpoints.m_num)
            return false;
        if (h.m_color_endpoints.m_num)
        {
            if (!m_codec.decode_receive_static_data_model(m_endpoint_delta_dm[0]) ||
                !m_codec.decode_receive_static_data_model(m_selector_delta_dm[0]))
                return false;
        }
        if (h.m_alpha_endpoints.m_num)
        {
            if (!m_codec.decode_receive_static_data_model(m_endpoint_delta_dm[1]) ||
                !m_codec.decode_receive_static_data_model(m_selector_delta_dm[1]))
                return false;
        }
        return true;
    }

    bool decode_palettes()
    {
        const crn_header& h = m_header;
        if (h.m_color_endpoints.m_num)
        {
            if (!decode_color_endpoints() || !decode_color_selectors())
                return false;
        }
        if (h.m_alpha_endpoints.m_num)
        {
            if (!decode_alpha_endpoints())
                return false;
            if (!(h.m_format == cCRNFmtETC2A ? decode_alpha_selectors_etc() : decode_alpha_selectors()))
                return false;
        }
        return true;
    }

    bool decode_color_endpoints()
    {
        const crn_palette& p = m_header.m_color_endpoints;
        if (!p.m_size || !m_color_endpoints.resize(p.m_num))
            return false;
        symbol_codec codec;
        if (!codec.start_decoding(m_pData + p.m_ofs, p.m_size))
            return false;
        if (IsEtcFormat(m_header.m_format))
        {
            static_huffman_data_model dm;
            if (!codec.decode_receive_static_data_model(dm))
                return false;
            uint32_t value = 0;
            for (uint32_t i = 0; i < p.m_num; ++i)
            {
                for (uint32_t b = 0; b < 32; b += 8)
                    value += codec.decode(dm) << b;
                value &= 0x1F1F1F1F;
                m_color_endpoints[i] = value;
            }
            return true;
        }
        static_huffman_data_model dm[2];
        if (!codec.decode_receive_static_data_model(dm[0]) || !codec.decode_receive_static_data_model(dm[1]))
            return false;
        uint32_t r0 = 0, g0 = 0, b0 = 0, r1 = 0, g1 = 0, b1 = 0;
        for (uint32_t i = 0; i < p.m_num; ++i)
        {
            r0 = (r0 + codec.decode(dm[0])) & 31;
            g0 = (g0 + codec.decode(dm[1])) & 63;
            b0 = (b0 + codec.decode(dm[0])) & 31;
            r1 = (r1 + codec.decode(dm[0])) & 31;
            g1 = (g1 + codec.decode(dm[1])) & 63;
            b1 = (b1 + codec.decode(dm[0])) & 31;
            m_color_endpoints[i] = b0 | (g0 << 5) | (r0 << 11) | (b1 << 16) | (g1 << 21) | (r1 << 27);
        }
        return true;
    }

    bool decode_color_selectors()
    {
        const crn_palette& p = m_header.m_color_selectors;
        const bool etc = IsEtcFormat(m_header.m_format);
        if (!m_color_selectors.resize(p.m_num * (etc ? 2 : 1)))
            return false;
        if (!p.m_num)
            return true;
        symbol_codec codec;
        static_huffman_data_model dm;
        if (!codec.start_decoding(m_pData + p.m_ofs, p.m_size) || !codec.decode_receive_static_data_model(dm))
            return false;
        uint32_t linear = 0;
        for (uint32_t i = 0; i < p.m_num; ++i)
        {
            for (uint32_t j = 0; j < 32; j += 4)
                linear ^= codec.decode(dm) << j;
            if (!etc)
            {
                uint32_t dxt = 0;
                for (uint32_t k = 0; k < 32; k += 2)
                    dxt |= uint32_t(g_dxt1_from_linear[(linear >> k) & 3]) << k;
                m_color_selectors[i] = dxt;
                continue;
            }
            uint32_t direct = 0, transposed = 0;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const uint32_t e = g_etc_from_linear[(linear >> (2 * (x + 4 * y))) & 3];
                    direct |= EtcSelectorBits(e, 4 * x + y);
                    transposed |= EtcSelectorBits(e, 4 * y + x);
                }
            m_color_selectors[2 * i] = transposed;
            m_color_selectors[2 * i + 1] = direct;
        }
        return true;
    }

    bool decode_alpha_endpoints()
    {
        const crn_palette& p = m_header.m_alpha_endpoints;
        if (!p.m_size || !m_alpha_endpoints.resize(p.m_num))
            return false;
        symbol_codec codec;
        static_huffman_data_model dm;
        if (!codec.start_decoding(m_pData + p.m_ofs, p.m_size) || !codec.decode_receive_static_data_model(dm))
            return false;
        uint32_t a0 = 0, a1 = 0;
        for (uint32_t i = 0; i < p.m_num; ++i)
        {
            a0 = (a0 + codec.decode(dm)) & 0xFF;
            a1 = (a1 + codec.decode(dm)) & 0xFF;
            m_alpha_endpoints[i] = uint16_t(a0 | (a1 << 8));
        }
        return true;
    }

    bool decode_alpha_selectors()
    {
        const crn_palette& p = m_header.m_alpha_selectors;
        if (!m_alpha_selectors.resize(p.m_num * 3))
            return false;
        if (!p.m_num)
            return true;
        symbol_codec codec;
        static_huffman_data_model dm;
        if (!codec.start_decoding(m_pData + p.m_ofs, p.m_size) || !codec.decode_receive_static_data_model(dm))
            return false;
        uint8_t pair_to_dxt5[64];
        for (uint32_t v = 0; v < 64; ++v)
            pair_to_dxt5[v] = uint8_t(g_dxt5_from_linear[v >> 3] * 8 + g_dxt5_from_linear[v & 7]);
        uint32_t halves[2] = { 0, 0 };
        for (uint32_t i = 0; i < p.m_num; ++i)
        {
            uint64_t selector = 0;
            for (uint32_t half = 0; half < 2; ++half)
            {
                for (uint32_t j = 0; j < 24; j += 6)
                    halves[half] ^= codec.decode(dm) << j;
                halves[half] &= 0xFFFFFF;
                uint64_t mapped = 0;
                for (uint32_t j = 0; j < 24; j += 6)
                    mapped |= uint64_t(pair_to_dxt5[(halves[half] >> j) & 63]) << j;
                selector |= mapped << (24 * half);
            }
            m_alpha_selectors[3 * i] = uint16_t(selector);
            m_alpha_selectors[3 * i + 1] = uint16_t(selector >> 16);
            m_alpha_selectors[3 * i + 2] = uint16_t(selector >> 32);
        }
        return true;
    }

    bool decode_alpha_selectors_etc()
    {
        const crn_palette& p = m_header.m_alpha_selectors;
        if (!m_alpha_selectors.resize(p.m_num * 6))
            return false;
        if (!p.m_num)
            return true;
        symbol_codec codec;
        static_huffman_data_model dm;
        if (!codec.start_decoding(m_pData + p.m_ofs, p.m_size) || !codec.decode_receive_static_data_model(dm))
            return false;
        uint8_t running[8] = {};
        for (uint32_t i = 0; i < p.m_num; ++i)
        {
            uint64_t transposed = 0, direct = 0;
            for (uint32_t k = 0; k < 16; ++k)
            {
                if (!(k & 1))
                    running[k >> 1] ^= uint8_t(codec.decode(dm));
                const uint32_t v = (k & 1) ? (running[k >> 1] >> 3) & 7 : running[k >> 1] & 7;
                const uint64_t eac = v < 4 ? 3 - v : v;
                const uint32_t slot_t = k;
                const uint32_t slot_d = 4 * (k & 3) + (k >> 2);
                transposed |= eac << (45 - 3 * slot_t);
                direct |= eac << (45 - 3 * slot_d);
            }
            WriteEacField(transposed, &m_alpha_selectors[6 * i]);
            WriteEacField(direct, &m_alpha_selectors[6 * i + 3]);
        }
        return true;
    }

    // The block buffer of one row; false when it cannot grow (kept in the
    // context so later levels fail too).
    bool prepare_block_buffer(uint32_t entries)
    {
        if (m_block_buffer_failed)
            return false;
        if (!m_block_buffer.resize(entries))
        {
            m_block_buffer_failed = true;
            return false;
        }
        memset(m_block_buffer.data(), 0, sizeof(block_buffer_element) * entries);
        return true;
    }

    // A running endpoint index advanced by a decoded delta; false when the
    // delta is not below the palette's count.
    static bool apply_delta(uint32_t& index, uint32_t delta, uint32_t num)
    {
        if (delta >= num)
            return false;
        index += delta;
        if (index >= num)
            index -= num;
        return true;
    }

    // The reference code of a DXT block: decoded for 2x2 groups on even rows,
    // the lower row's codes kept in the column entries.
    uint32_t dxt_reference(uint32_t x, uint32_t y, uint32_t& group, block_buffer_element& e)
    {
        if (y & 1)
            return e.endpoint_reference;
        if (!(x & 1))
        {
            group = m_codec.decode(m_reference_encoding_dm);
            e.endpoint_reference = uint16_t((group >> 2) & 3);
            return group & 3;
        }
        e.endpoint_reference = uint16_t((group >> 6) & 3);
        return (group >> 4) & 3;
    }

    template<class Block>
    bool walk_dxt(const Level& level, Block&& block)
    {
        const uint32_t encoded_x = (level.blocks_x + 1) & ~1u, encoded_y = (level.blocks_y + 1) & ~1u;
        if (!prepare_block_buffer(encoded_x))
            return false;
        for (uint32_t f = 0; f < m_header.m_faces; ++f)
        {
            for (uint32_t y = 0; y < encoded_y; ++y)
            {
                uint8_t* row = level.faces[f] + size_t(y) * level.row_pitch;
                uint32_t group = 0;
                const bool visible_row = y < level.blocks_y;
                for (uint32_t x = 0; x < encoded_x; ++x)
                {
                    block_buffer_element& e = m_block_buffer[x];
                    const uint32_t code = dxt_reference(x, y, group, e);
                    uint8_t* out = visible_row && x < level.blocks_x ? row + x * m_block_size : nullptr;
                    if (!block(code, e, out))
                        return false;
                }
            }
        }
        return true;
    }

    // Chooses an endpoint index by reference code: 0 delta, 1 the previous
    // block's, 2 and 3 the block above's.
    bool choose_dxt_endpoint(uint32_t code, uint32_t& running, uint16_t& kept, const static_huffman_data_model& delta_dm, uint32_t num)
    {
        if (code == 0)
        {
            if (!apply_delta(running, m_codec.decode(delta_dm), num))
                return false;
        }
        else if (code >= 2)
            running = kept;
        kept = uint16_t(running);
        return true;
    }

    bool decode_color_selector(uint32_t& s)
    {
        s = m_codec.decode(m_selector_delta_dm[0]);
        return s < m_header.m_color_selectors.m_num;
    }

    bool decode_alpha_selector(uint32_t& s)
    {
        s = m_codec.decode(m_selector_delta_dm[1]);
        return s < m_header.m_alpha_selectors.m_num;
    }

    bool has_color() const { return m_header.m_color_endpoints.m_num && m_header.m_color_selectors.m_num; }
    bool has_alpha() const { return m_header.m_alpha_endpoints.m_num && m_header.m_alpha_selectors.m_num; }

    void write_alpha(uint8_t* out, uint32_t endpoint, uint32_t selector) const
    {
        memcpy(out, &m_alpha_endpoints[endpoint], 2);
        memcpy(out + 2, &m_alpha_selectors[3 * selector], 6);
    }

    void write_color(uint8_t* out, uint32_t endpoint, uint32_t selector) const
    {
        memcpy(out, &m_color_endpoints[endpoint], 4);
        memcpy(out + 4, &m_color_selectors[selector], 4);
    }

    bool unpack_dxt1(const Level& level)
    {
        if (!has_color())
            return false;
        m_block_size = 8;
        uint32_t color = 0;
        const uint32_t num = m_header.m_color_endpoints.m_num;
        return walk_dxt(level, [&](uint32_t code, block_buffer_element& e, uint8_t* out) {
            uint32_t s;
            if (!choose_dxt_endpoint(code, color, e.color_endpoint_index, m_endpoint_delta_dm[0], num) || !decode_color_selector(s))
                return false;
            if (out)
                write_color(out, color, s);
            return true;
        });
    }

    bool unpack_dxt5(const Level& level)
    {
        if (!has_color() || !has_alpha())
            return false;
        m_block_size = 16;
        uint32_t color = 0, alpha = 0;
        return walk_dxt(level, [&](uint32_t code, block_buffer_element& e, uint8_t* out) {
            uint32_t cs, as;
            if (!choose_dxt_endpoint(code, color, e.color_endpoint_index, m_endpoint_delta_dm[0], m_header.m_color_endpoints.m_num) ||
                !choose_dxt_endpoint(code, alpha, e.alpha0_endpoint_index, m_endpoint_delta_dm[1], m_header.m_alpha_endpoints.m_num) ||
                !decode_color_selector(cs) || !decode_alpha_selector(as))
                return false;
            if (out)
            {
                write_alpha(out, alpha, as);
                write_color(out + 8, color, cs);
            }
            return true;
        });
    }

    bool unpack_dxt5a(const Level& level)
    {
        if (!has_alpha())
            return false;
        m_block_size = 8;
        uint32_t alpha = 0;
        return walk_dxt(level, [&](uint32_t code, block_buffer_element& e, uint8_t* out) {
            uint32_t as;
            if (!choose_dxt_endpoint(code, alpha, e.alpha0_endpoint_index, m_endpoint_delta_dm[1], m_header.m_alpha_endpoints.m_num) ||
                !decode_alpha_selector(as))
                return false;
            if (out)
                write_alpha(out, alpha, as);
            return true;
        });
    }

    bool unpack_dxn(const Level& level)
    {
        if (!has_alpha())
            return false;
        m_block_size = 16;
        uint32_t alpha0 = 0, alpha1 = 0;
        const uint32_t num = m_header.m_alpha_endpoints.m_num;
        return walk_dxt(level, [&](uint32_t code, block_buffer_element& e, uint8_t* out) {
            uint32_t s0, s1;
            if (!choose_dxt_endpoint(code, alpha0, e.alpha0_endpoint_index, m_endpoint_delta_dm[1], num) ||
                !choose_dxt_endpoint(code, alpha1, e.alpha1_endpoint_index, m_endpoint_delta_dm[1], num) ||
                !decode_alpha_selector(s0) || !decode_alpha_selector(s1))
                return false;
            if (out)
            {
                write_alpha(out, alpha0, s0);
                write_alpha(out + 8, alpha1, s1);
            }
            return true;
        });
    }

    bool unpack_etc(const Level& level, bool with_alpha)
    {
        if (!has_color() || (with_alpha && !has_alpha()))
            return false;
        m_block_size = with_alpha ? 16 : 8;
        const uint32_t encoded_x = (level.blocks_x + 1) & ~1u, encoded_y = (level.blocks_y + 1) & ~1u;
        if (!prepare_block_buffer(2 * encoded_x))
            return false;
        const uint32_t num_color = m_header.m_color_endpoints.m_num;
        const uint32_t num_alpha = m_header.m_alpha_endpoints.m_num;
        uint32_t color = 0, alpha = 0;
        // The second endpoints of the block above and to the left.
        uint32_t diagonal_color = 0, diagonal_alpha = 0;
        for (uint32_t f = 0; f < m_header.m_faces; ++f)
        {
            for (uint32_t y = 0; y < encoded_y; ++y)
            {
                uint8_t* row = level.faces[f] + size_t(y) * level.row_pitch;
                const bool visible_row = y < level.blocks_y;
                for (uint32_t x = 0; x < encoded_x; ++x)
                {
                    block_buffer_element& first = m_block_buffer[2 * x];
                    block_buffer_element& second = m_block_buffer[2 * x + 1];
                    uint32_t t;
                    if (!(y & 1))
                    {
                        const uint32_t u = m_codec.decode(m_reference_encoding_dm);
                        t = (u & 3) | ((u >> 4) & 3) << 2;
                        first.endpoint_reference = uint16_t(((u >> 2) & 3) | ((u >> 6) & 3) << 2);
                    }
                    else
                        t = first.endpoint_reference;

                    uint32_t first_color = color, first_alpha = alpha;
                    switch (t & 3)
                    {
                    case 0:
                        if (!apply_delta(first_color, m_codec.decode(m_endpoint_delta_dm[0]), num_color))
                            return false;
                        if (with_alpha && !apply_delta(first_alpha, m_codec.decode(m_endpoint_delta_dm[1]), num_alpha))
                            return false;
                        break;
                    case 1:
                        break;
                    case 2:
                        first_color = first.color_endpoint_index;
                        first_alpha = first.alpha0_endpoint_index;
                        break;
                    default:
                        first_color = diagonal_color;
                        first_alpha = diagonal_alpha;
                        break;
                    }
                    first.color_endpoint_index = uint16_t(first_color);
                    first.alpha0_endpoint_index = uint16_t(first_alpha);

                    uint32_t s, a = 0;
                    if (!decode_color_selector(s) || (with_alpha && !decode_alpha_selector(a)))
                        return false;
                    uint32_t second_color = first_color;
                    if (t & 12)
                    {
                        if (!apply_delta(second_color, m_codec.decode(m_endpoint_delta_dm[0]), num_color))
                            return false;
                    }
                    color = second_color;
                    alpha = first_alpha;
                    diagonal_color = second.color_endpoint_index;
                    diagonal_alpha = second.alpha0_endpoint_index;
                    second.color_endpoint_index = uint16_t(second_color);
                    second.alpha0_endpoint_index = uint16_t(first_alpha);

                    if (!visible_row || x >= level.blocks_x)
                        continue;
                    uint8_t* out = row + x * m_block_size;
                    const uint32_t transposed = (t >> 3) & 1;
                    if (with_alpha)
                    {
                        memcpy(out, &m_alpha_endpoints[first_alpha], 2);
                        memcpy(out + 2, &m_alpha_selectors[6 * a + (transposed ? 0 : 3)], 6);
                        out += 8;
                    }
                    write_etc(out, first_color, second_color, m_color_selectors[2 * s + (1 - transposed)], 1 - transposed);
                }
            }
        }
        return true;
    }

    void write_etc(uint8_t* out, uint32_t first_index, uint32_t second_index, uint32_t selector, uint32_t flip) const
    {
        const uint32_t a = m_color_endpoints[first_index], d = m_color_endpoints[second_index];
        bool differential = true;
        for (int c = 0; c < 3; ++c)
        {
            const int delta = int((d >> (8 * c)) & 0xFF) - int((a >> (8 * c)) & 0xFF);
            differential = differential && delta >= -4 && delta <= 3;
        }
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t ac = (a >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
            out[c] = differential ? uint8_t(ac * 8 + ((dc - ac) & 7)) : uint8_t((ac >> 1) * 16 + (dc >> 1));
        }
        out[3] = uint8_t(((a >> 24) << 5) | ((d >> 24) << 2) | (uint32_t(differential) << 1) | flip);
        memcpy(out + 4, &selector, 4);
    }

    uint32_t m_magic;
    const uint8_t* m_pData = nullptr;
    uint32_t m_data_size = 0;
    crn_header m_header{};
    uint32_t m_level_ofs[cCRNMaxLevels] = {};
    symbol_codec m_codec;
    static_huffman_data_model m_reference_encoding_dm;
    static_huffman_data_model m_endpoint_delta_dm[2];
    static_huffman_data_model m_selector_delta_dm[2];
    crnd_vector<uint32_t> m_color_endpoints;
    crnd_vector<uint32_t> m_color_selectors;
    crnd_vector<uint16_t> m_alpha_endpoints;
    crnd_vector<uint16_t> m_alpha_selectors;
    crnd_vector<block_buffer_element> m_block_buffer;
    bool m_block_buffer_failed = false;
    uint32_t m_block_size = 8;
};

crnd_realloc_func g_pRealloc = crnd_default_realloc;
void* g_pUser_data = nullptr;

void* crnd_malloc(unsigned long size, unsigned long* pActual_size)
{
    size = (size + 3) & ~3ul;
    if (size == 0)
        size = 4;
    if (size > cMaxAllocSize)
    {
        crnd_assert("crnd_malloc: size too big");
        return nullptr;
    }
    size_t actual = size;
    void* p = g_pRealloc(nullptr, size, &actual, true, g_pUser_data);
    if (pActual_size)
        *pActual_size = actual;
    if (!p || actual < size)
    {
        crnd_assert("crnd_malloc: out of memory");
        return nullptr;
    }
    return p;
}

void* crnd_realloc(void* p, unsigned long size, unsigned long* pActual_size, bool movable)
{
    if (reinterpret_cast<uintptr_t>(p) & 7)
    {
        crnd_assert("crnd_realloc: bad ptr");
        return nullptr;
    }
    if (size > cMaxAllocSize)
    {
        crnd_assert("crnd_malloc: size too big");
        return nullptr;
    }
    size_t actual = size;
    void* q = g_pRealloc(p, size, &actual, movable, g_pUser_data);
    if (pActual_size)
        *pActual_size = actual;
    return q;
}

void crnd_free(void* p)
{
    if (!p)
        return;
    if (reinterpret_cast<uintptr_t>(p) & 7)
    {
        crnd_assert("crnd_free: bad ptr");
        return;
    }
    g_pRealloc(p, 0, nullptr, true, g_pUser_data);
}

const void* crnd_get_header(crn_header& header, const void* pData, unsigned int data_size)
{
    if (!pData || data_size < cCRNHeaderMinSize)
        return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    if (p[0] != 'H' || p[1] != 'x')
        return nullptr;
    header.m_header_size = ReadBE(p + 2, 2);
    header.m_data_size = ReadBE(p + 6, 4);
    if (header.m_header_size < cCRNHeaderMinSize || header.m_data_size > data_size)
        return nullptr;
    header.m_width = ReadBE(p + 12, 2);
    header.m_height = ReadBE(p + 14, 2);
    header.m_levels = p[16];
    header.m_faces = p[17];
    header.m_format = p[18];
    header.m_userdata0 = ReadBE(p + 25, 4);
    header.m_userdata1 = ReadBE(p + 29, 4);
    header.m_color_endpoints = ReadPalette(p + 33);
    header.m_color_selectors = ReadPalette(p + 41);
    header.m_alpha_endpoints = ReadPalette(p + 49);
    header.m_alpha_selectors = ReadPalette(p + 57);
    header.m_tables_size = ReadBE(p + 65, 2);
    header.m_tables_ofs = ReadBE(p + 67, 3);
    return pData;
}

unsigned int crnd_get_bytes_per_dxt_block(uint32_t format)
{
    return format == cCRNFmtDXT1 || format == cCRNFmtDXT5A || format == cCRNFmtETC1 || format == cCRNFmtETC2 ? 8 : 16;
}

bool crnd_get_texture_info(const void* pData, unsigned int data_size, crn_texture_info* pInfo)
{
    if (!pData || !pInfo || data_size < cCRNHeaderMinSize || pInfo->m_struct_size != sizeof(crn_texture_info))
        return false;
    crn_header header;
    if (!crnd_get_header(header, pData, data_size))
        return false;
    pInfo->m_width = header.m_width;
    pInfo->m_height = header.m_height;
    pInfo->m_levels = header.m_levels;
    pInfo->m_faces = header.m_faces;
    pInfo->m_bytes_per_block = crnd_get_bytes_per_dxt_block(header.m_format);
    pInfo->m_userdata0 = header.m_userdata0;
    pInfo->m_userdata1 = header.m_userdata1;
    pInfo->m_format = header.m_format;
    return true;
}

void* crnd_unpack_begin(const void* pData, unsigned int data_size)
{
    if (!pData || data_size < 62)
        return nullptr;
    void* memory = crnd_malloc(sizeof(crn_unpacker));
    if (!memory)
        return nullptr;
    crn_unpacker* unpacker = new (memory) crn_unpacker();
    if (!unpacker->init(pData, data_size))
    {
        unpacker->~crn_unpacker();
        crnd_free(memory);
        return nullptr;
    }
    return unpacker;
}

bool crnd_unpack_level(void* pContext, void** pDst, unsigned int dst_size_in_bytes, unsigned int row_pitch_in_bytes, unsigned int level_index)
{
    if (!pContext || !pDst || dst_size_in_bytes < 8 || level_index >= cCRNMaxLevels)
        return false;
    crn_unpacker* unpacker = static_cast<crn_unpacker*>(pContext);
    if (!unpacker->is_valid())
        return false;
    return unpacker->unpack_level(pDst, dst_size_in_bytes, row_pitch_in_bytes, level_index);
}

bool crnd_unpack_end(void* pContext)
{
    if (!pContext)
        return false;
    crn_unpacker* unpacker = static_cast<crn_unpacker*>(pContext);
    if (!unpacker->is_valid())
        return false;
    unpacker->~crn_unpacker();
    crnd_free(unpacker);
    return true;
}
} // namespace crnd
