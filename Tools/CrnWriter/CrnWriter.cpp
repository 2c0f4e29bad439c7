/*
 * Packs textures, given as blocks of endpoints and selectors, into a Huffman-coded .crn file, and
 * converts single blocks to and from their GPU byte layout. WriteCrn gathers the distinct
 * endpoints and selectors of all blocks into sorted palettes, has each level encoded as a stream
 * of palette indices, and builds one set of prefix codes from the counts of all levels. The codes
 * can be made only after the last level is counted, which is why symbols are collected first and
 * turned into bits later. The file then holds a header, the code tables, the palettes and the
 * levels' bits, in that order.
 */
#include "Tools/CrnWriter/CrnWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <queue>

namespace crnwriter
{
namespace
{
// The order in which SendModel writes the lengths of its 21 code-length symbols. Those after the
// last nonzero one in this order are not sent.
const uint8_t kCodeLengthOrder[21] = { 17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16 };
// These tables turn linear selectors, which count in steps from one end of the block's ramp to the
// other, into the bits a GPU block stores. The first two must stay exact inverses of the tables in
// LinearFromDxt1 and LinearFromDxt5, or a block would change on its way through CrnBlockFromDxt
// and CrnBlockToBytes.
const uint8_t kDxt1FromLinear[4] = { 0, 2, 3, 1 };
const uint8_t kDxt5FromLinear[8] = { 0, 2, 3, 4, 5, 6, 7, 1 };
const uint8_t kEtcFromLinear[4] = { 3, 2, 0, 1 };
// Keeps a model's size within the 14 bits that SendModel gives it.
const uint32_t kMaxPalette = 8192;

// The values are stored in the file, and the tests below rely on their order. Values 1 to 6 are
// all laid out as an alpha block followed by a colour block, though not all have a name here.
enum Format : uint32_t
{
    kDXT1 = 0,
    kDXT5First = 2,
    kDXT5Last = 6,
    kDXN0 = 7,
    kDXN1 = 8,
    kDXT5A = 9,
    kETC1 = 10,
    kETC2 = 11,
    kETC2A = 12,
};

bool IsEtc(uint32_t f) { return f >= kETC1 && f <= kETC2A; }
bool HasColor(uint32_t f) { return f <= kDXT5Last || IsEtc(f); }
bool HasAlpha(uint32_t f) { return (f >= 1 && f <= kDXT5A) || f == kETC2A; }
// The two-channel formats carry two alpha blocks and no colour; both draw on the same alpha
// palettes.
int AlphaCount(uint32_t f) { return f == kDXN0 || f == kDXN1 ? 2 : (HasAlpha(f) ? 1 : 0); }

// Collects bits into bytes, highest bit first: Put(5, 3) adds 1, 0, 1. A width of 0 adds nothing,
// which SendModel uses for codes without extra bits.
class BitWriter
{
public:
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
        {
            m_Acc = (m_Acc << 1) | ((value >> i) & 1);
            if (++m_Count == 8)
            {
                m_Bytes.push_back(uint8_t(m_Acc));
                m_Acc = 0;
                m_Count = 0;
            }
        }
    }
    std::vector<uint8_t> Finish()
    {
        // Fills the last byte with zero bits so that it gets stored: the three bits 101 end as
        // 0xA0. On a byte boundary nothing is added.
        if (m_Count)
            Put(0, 8 - m_Count);
        return m_Bytes;
    }

private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Acc = 0;
    int m_Count = 0;
};

// A canonical prefix code: lengths by symbol, codes assigned by (length, symbol).
struct Model
{
    // A length of 0 marks a symbol without a code. Put would write no bits for it and the symbol
    // would be lost, so whatever is written must have been counted first.
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;

    void Put(BitWriter& out, uint32_t symbol) const { out.Put(codes[symbol], lengths[symbol]); }
};

// Computes Huffman code lengths no longer than maxLength. Counts of 5, 2, 1, 1 give lengths 1, 2,
// 3, 3. The counts are taken by value because they are changed when a tree comes out too deep.
std::vector<uint8_t> HuffmanLengths(std::vector<uint64_t> freq, int maxLength)
{
    const size_t n = freq.size();
    std::vector<uint8_t> lengths(n, 0);
    std::vector<uint32_t> used;
    for (size_t i = 0; i < n; ++i)
        if (freq[i])
            used.push_back(uint32_t(i));
    // An unused model still gets one code, for symbol 0, so freq must have at least one element.
    if (used.empty())
        used.push_back(0), freq[0] = 1;
    // A lone leaf would have depth 0 and so a code of no bits; it gets one bit instead.
    if (used.size() == 1)
    {
        lengths[used[0]] = 1;
        return lengths;
    }
    for (;;)
    {
        // Nodes: leaves then internal nodes; depth by walking parents.
        std::vector<int> parent(2 * used.size(), -1);
        using Item = std::pair<uint64_t, int>;
        // Smallest count first. Equal counts are ordered by node number, which makes the result
        // the same on each run.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (size_t i = 0; i < used.size(); ++i)
            heap.push({ freq[used[i]], int(i) });
        // Internal nodes are numbered after the leaves. Joining n leaves makes n - 1 of them, so
        // the 2n parent slots are enough, and the root is the node whose parent stays -1.
        int next = int(used.size());
        while (heap.size() > 1)
        {
            const Item a = heap.top();
            heap.pop();
            const Item b = heap.top();
            heap.pop();
            parent[a.second] = next;
            parent[b.second] = next;
            heap.push({ a.first + b.first, next++ });
        }
        int deepest = 0;
        for (size_t i = 0; i < used.size(); ++i)
        {
            int depth = 0;
            for (int p = int(i); parent[p] != -1; p = parent[p])
                ++depth;
            lengths[used[i]] = uint8_t(depth);
            deepest = std::max(deepest, depth);
        }
        if (deepest <= maxLength)
            return lengths;
        // Too deep: halving the counts flattens the tree for another try. Rounding up keeps a used
        // symbol above 0, so it never loses its code. The loop ends because the counts sink to 1
        // at the latest, which gives an almost balanced tree: 13 levels for 8192 symbols, 5 for
        // 21.
        for (uint32_t s : used)
            freq[s] = (freq[s] + 1) / 2;
    }
}

// Derives the codes from the lengths alone, so a reader needs no more than the lengths. Lengths 1,
// 2, 3, 3 give the codes 0, 10, 110, 111: codes count up within a length, and the shift moves on
// to the next one.
Model MakeModel(const std::vector<uint8_t>& lengths)
{
    Model model;
    model.lengths = lengths;
    model.codes.assign(lengths.size(), 0);
    uint32_t code = 0;
    for (int len = 1; len <= 16; ++len)
    {
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == len)
                model.codes[s] = code++;
        code <<= 1;
    }
    return model;
}

// The cap of 16 matches the longest length that MakeModel numbers and SendModel has a symbol for.
Model BuildModel(const std::vector<uint64_t>& freq, int maxLength = 16)
{
    return MakeModel(HuffmanLengths(freq, maxLength));
}

// Sends a model's code lengths with zero runs and repeats, then returns it.
void SendModel(BitWriter& out, const Model& model)
{
    const std::vector<uint8_t>& lengths = model.lengths;
    struct Code
    {
        // Symbols 0 to 16 are lengths as they stand, 17 and 18 are runs of zeros, 19 and 20 repeat
        // the length before them. The extra bits hold how far the run exceeds the symbol's
        // shortest one.
        uint32_t symbol, extra, extraBits;
    };
    std::vector<Code> codes;
    for (size_t i = 0; i < lengths.size();)
    {
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == lengths[i])
            ++run;
        // Seven extra bits reach from 11 to 138 zeros; what is left of a longer run is handled on
        // the next turn. 200 zeros become a run of 138 and one of 62.
        if (lengths[i] == 0 && run >= 11)
        {
            run = std::min<size_t>(run, 138);
            codes.push_back({ 18, uint32_t(run - 11), 7 });
            i += run;
        }
        else if (lengths[i] == 0 && run >= 3)
        {
            // Three extra bits cover 3 to 10 zeros. One or two zeros go out as plain lengths in
            // the last branch.
            run = std::min<size_t>(run, 10);
            codes.push_back({ 17, uint32_t(run - 3), 3 });
            i += run;
        }
        else if (lengths[i] != 0 && run >= 4)
        {
            // The literal, then repeats of it.
            codes.push_back({ lengths[i], 0, 0 });
            // A repeat needs a length before it and covers at least 3 more, hence the run of 4
            // asked for above. Five lengths of 8 become the literal 8 and symbol 19 with extra 1,
            // meaning 4 repeats; 7 to 70 repeats use symbol 20.
            size_t repeat = std::min<size_t>(run - 1, 70);
            if (repeat >= 7)
                codes.push_back({ 20, uint32_t(repeat - 7), 6 });
            else
            {
                repeat = std::min<size_t>(repeat, 6);
                codes.push_back({ 19, uint32_t(repeat - 3), 2 });
            }
            i += 1 + repeat;
        }
        else
        {
            codes.push_back({ lengths[i], 0, 0 });
            ++i;
        }
    }
    std::vector<uint64_t> freq(21, 0);
    for (const Code& c : codes)
        ++freq[c.symbol];
    // The lengths of this inner code are sent in 3 bits each, so none may exceed 7.
    const Model lengthModel = BuildModel(freq, 7);
    // Finds how many entries of the order table must be sent to include the last used symbol; the
    // reader has to take the rest as 0.
    int sent = 1;
    for (int i = 0; i < 21; ++i)
        if (lengthModel.lengths[kCodeLengthOrder[i]])
            sent = i + 1;
    out.Put(uint32_t(lengths.size()), 14);
    out.Put(uint32_t(sent), 5);
    for (int i = 0; i < sent; ++i)
        out.Put(lengthModel.lengths[kCodeLengthOrder[i]], 3);
    for (const Code& c : codes)
    {
        lengthModel.Put(out, c.symbol);
        out.Put(c.extra, int(c.extraBits));
    }
}

// A stream of symbols of several models, counted first and coded once the
// models are known.
struct SymbolStream
{
    // Pairs of a model number and a symbol. The model number indexes the lists given to Count and
    // Write, so both lists must be in the same order.
    std::vector<std::pair<int, uint32_t>> symbols;
    void Add(int model, uint32_t symbol) { symbols.push_back({ model, symbol }); }
    // Adds to the counts it is given, so several streams can be pooled into shared models.
    void Count(std::vector<std::vector<uint64_t>>& freq) const
    {
        for (const auto& s : symbols)
            ++freq[s.first][s.second];
    }
    // The writer comes in by value: bits already in it stay in front and the symbols follow
    // without a gap. By default the stream starts on a fresh byte.
    std::vector<uint8_t> Write(const std::vector<Model>& models, BitWriter out = BitWriter()) const
    {
        for (const auto& s : symbols)
            models[s.first].Put(out, s.second);
        return out.Finish();
    }
};

// A palette section: its own models first, then its symbols.
std::vector<uint8_t> WriteSection(const SymbolStream& stream, const std::vector<uint32_t>& modelSizes)
{
    std::vector<std::vector<uint64_t>> freq;
    for (uint32_t size : modelSizes)
        freq.push_back(std::vector<uint64_t>(size, 0));
    stream.Count(freq);
    std::vector<Model> models;
    BitWriter out;
    // All models are sent before the first symbol, in the order of modelSizes, since the reader
    // needs them to decode anything.
    for (const auto& f : freq)
    {
        models.push_back(BuildModel(f));
        SendModel(out, models.back());
    }
    return stream.Write(models, out);
}

// The distinct values of one kind, with an index for each. Add them all, call Finish once, then
// look up; a second Finish would append the values again.
template<class T>
struct Palette
{
    std::map<T, uint32_t> index;
    std::vector<T> values;
    void Add(T value) { index.emplace(value, 0); }
    // Numbers the values in ascending order, which the map gives for free. Neighbouring entries
    // are then close in value, which favours the small differences that the palette writers code.
    void Finish()
    {
        uint32_t i = 0;
        for (auto& entry : index)
        {
            entry.second = i++;
            values.push_back(entry.first);
        }
    }
    // Throws std::out_of_range for a value that was not added, so WriteCrn must gather all that
    // the level encoders look up.
    uint32_t operator[](T value) const { return index.at(value); }
};

// Model ids of the tables section.
enum
{
    kReference,
    kColorDelta,
    kColorSelector,
    kAlphaDelta,
    kAlphaSelector,
};

// Shared by all levels and faces of a texture.
struct Palettes
{
    Palette<uint32_t> colorEndpoints, colorSelectors;
    Palette<uint16_t> alphaEndpoints;
    Palette<uint64_t> alphaSelectors;
};

// The step from one index to another, wrapping at the palette's size: from 5 to 2 among 10 is 7,
// and 5 + 7 wraps to 2. With both indices below count the result is too, so it fits a model of
// that size.
uint32_t Delta(uint32_t from, uint32_t to, uint32_t count)
{
    return to >= from ? to - from : to + count - from;
}

struct Entry
{
    uint32_t reference = 0, color = 0, alpha[2] = { 0, 0 };
};

// A block's choices in decode order, coded once the lower row's codes are known.
struct Decision
{
    uint32_t code = 0;
    std::vector<std::pair<int, uint32_t>> afterReference;
};

// Grids are coded with even sides; a place beyond the last real column or row repeats the nearest
// block, which costs little as its endpoints often match a neighbour's.
const CrnBlock& ClampedBlock(const std::vector<CrnBlock>& blocks, uint32_t bx, uint32_t by, uint32_t x, uint32_t y)
{
    return blocks[std::min(y, by - 1) * bx + std::min(x, bx - 1)];
}

// Encodes one level in two passes over each face. The first decides how each block gets its
// endpoints, tracking what a decoder would know at that point; the second emits the symbols. Two
// passes are needed because a 2 x 2 group's reference symbol precedes its blocks and already
// contains the codes of the lower row.
void EncodeDxtLevel(const CrnTexture& t, const Palettes& p, int level, SymbolStream& out)
{
    const uint32_t width = std::max(1, t.width >> level), height = std::max(1, t.height >> level);
    // Blocks are 4 x 4 pixels and their counts round up to even: a width of 20 gives 5 real
    // columns and 6 coded ones, a width of 1 gives 1 and 2.
    const uint32_t bx = (width + 3) / 4, by = (height + 3) / 4, ex = (bx + 1) & ~1u, ey = (by + 1) & ~1u;
    const bool color = HasColor(t.format);
    const int alphas = AlphaCount(t.format);
    std::vector<Entry> entries(ex);
    // The endpoints of the block just coded. They and the row above start at index 0 and carry
    // over from row to row and face to face, so a first block with index 0 counts as a repeat and
    // sends no difference.
    uint32_t runColor = 0, runAlpha[2] = { 0, 0 };
    const uint32_t numColor = uint32_t(p.colorEndpoints.values.size()), numAlpha = uint32_t(p.alphaEndpoints.values.size());
    for (int f = 0; f < t.faces; ++f)
    {
        const std::vector<CrnBlock>& blocks = t.blocks[size_t(level) * t.faces + f];
        std::vector<Decision> decisions(size_t(ex) * ey);
        for (uint32_t y = 0; y < ey; ++y)
            for (uint32_t x = 0; x < ex; ++x)
            {
                const CrnBlock& b = ClampedBlock(blocks, bx, by, x, y);
                Entry& e = entries[x];
                const uint32_t tc = color ? p.colorEndpoints[b.colorEndpoint] : 0;
                uint32_t ta[2] = { 0, 0 };
                for (int a = 0; a < alphas; ++a)
                    ta[a] = p.alphaEndpoints[b.alphaEndpoint[a]];
                // One code covers colour and alpha together, so all must match for a repeat. If
                // just the alpha differs, the colour is still sent, as a difference of 0.
                bool same = true, above = true;
                if (color)
                    same = same && tc == runColor, above = above && tc == e.color;
                for (int a = 0; a < alphas; ++a)
                    same = same && ta[a] == runAlpha[a], above = above && ta[a] == e.alpha[a];
                Decision& d = decisions[size_t(y) * ex + x];
                // 1 repeats the block before, 2 or 3 the block above, 0 sends new indices. When
                // both would match, the block before wins.
                d.code = same ? 1 : above ? 2 + ((x + y) & 1) : 0;
                if (d.code == 0)
                {
                    if (color)
                        d.afterReference.push_back({ kColorDelta, Delta(runColor, tc, numColor) });
                    for (int a = 0; a < alphas; ++a)
                        d.afterReference.push_back({ kAlphaDelta, Delta(runAlpha[a], ta[a], numAlpha) });
                }
                if (color)
                    runColor = tc, e.color = tc;
                for (int a = 0; a < alphas; ++a)
                    runAlpha[a] = ta[a], e.alpha[a] = ta[a];
                // Selectors are sent for each block, whatever the code; just the endpoints can be
                // inherited.
                if (color)
                    d.afterReference.push_back({ kColorSelector, p.colorSelectors[b.colorSelector] });
                for (int a = 0; a < alphas; ++a)
                    d.afterReference.push_back({ kAlphaSelector, p.alphaSelectors[b.alphaSelector[a]] });
            }
        for (uint32_t y = 0; y < ey; ++y)
            for (uint32_t x = 0; x < ex; ++x)
            {
                if (!(y & 1) && !(x & 1))
                {
                    auto code = [&](uint32_t cx, uint32_t cy) { return decisions[size_t(cy) * ex + cx].code; };
                    // Two bits per block, going down the left column and then the right. Codes 1
                    // and 0 on the left with 2 and 3 on the right give 1 + 32 + 192 = 225. The
                    // even sides keep x + 1 and y + 1 inside the grid.
                    out.Add(kReference, code(x, y) | code(x, y + 1) << 2 | code(x + 1, y) << 4 | code(x + 1, y + 1) << 6);
                }
                for (const auto& s : decisions[size_t(y) * ex + x].afterReference)
                    out.Add(s.first, s.second);
            }
    }
}

// Like EncodeDxtLevel, but a block may have two colour endpoints, one for each half, and the
// reference symbol covers two blocks, one above the other. What can be inherited is the first
// endpoint; a second one is always sent as a difference from it.
void EncodeEtcLevel(const CrnTexture& t, const Palettes& p, int level, SymbolStream& out)
{
    const uint32_t width = std::max(1, t.width >> level), height = std::max(1, t.height >> level);
    const uint32_t bx = (width + 3) / 4, by = (height + 3) / 4, ex = (bx + 1) & ~1u, ey = (by + 1) & ~1u;
    const bool alpha = t.format == kETC2A;
    const uint32_t numColor = uint32_t(p.colorEndpoints.values.size()), numAlpha = uint32_t(p.alphaEndpoints.values.size());
    // For each column, the first and the last endpoint used by the latest block there. The next
    // row looks at the first straight above and at the last diagonally.
    std::vector<Entry> first(ex), second(ex);
    uint32_t runColor = 0, runAlpha = 0, diagColor = 0, diagAlpha = 0;
    for (int f = 0; f < t.faces; ++f)
    {
        const std::vector<CrnBlock>& blocks = t.blocks[size_t(level) * t.faces + f];
        std::vector<Decision> decisions(size_t(ex) * ey);
        for (uint32_t y = 0; y < ey; ++y)
            for (uint32_t x = 0; x < ex; ++x)
            {
                const CrnBlock& b = ClampedBlock(blocks, bx, by, x, y);
                const uint32_t fc = p.colorEndpoints[b.colorEndpoint];
                // A block without a second endpoint uses its first for both halves; its
                // colorEndpoint2 is ignored.
                const uint32_t sc = b.twoEndpoints || b.transposed ? p.colorEndpoints[b.colorEndpoint2] : fc;
                const uint32_t fa = alpha ? p.alphaEndpoints[b.alphaEndpoint[0]] : 0;
                Decision& d = decisions[size_t(y) * ex + x];
                uint32_t choice = 0;
                // Tried in a fixed order: the last endpoint of the block before, the first
                // endpoint of the block above, the last endpoint of the block diagonally up and
                // left. Alpha has to match as well.
                if (fc == runColor && fa == runAlpha)
                    choice = 1;
                else if (fc == first[x].color && fa == first[x].alpha[0])
                    choice = 2;
                else if (fc == diagColor && fa == diagAlpha)
                    choice = 3;
                // The split is coded beside the choice: 0 for one endpoint, 1 for two, 2 for
                // transposed, which wins if both flags are set.
                const uint32_t high = b.transposed ? 2 : (b.twoEndpoints ? 1 : 0);
                d.code = choice | high << 2;
                if (choice == 0)
                {
                    d.afterReference.push_back({ kColorDelta, Delta(runColor, fc, numColor) });
                    if (alpha)
                        d.afterReference.push_back({ kAlphaDelta, Delta(runAlpha, fa, numAlpha) });
                }
                first[x].color = fc;
                first[x].alpha[0] = fa;
                d.afterReference.push_back({ kColorSelector, p.colorSelectors[b.colorSelector] });
                if (alpha)
                    d.afterReference.push_back({ kAlphaSelector, p.alphaSelectors[b.alphaSelector[0]] });
                // Goes after the selectors, and relative to this block's own first endpoint.
                if (high)
                    d.afterReference.push_back({ kColorDelta, Delta(fc, sc, numColor) });
                runColor = high ? sc : fc;
                runAlpha = fa;
                // Reads the row above's entry before it is overwritten two lines on; at the next
                // column it is then the upper-left neighbour.
                diagColor = second[x].color;
                diagAlpha = second[x].alpha[0];
                second[x].color = runColor;
                second[x].alpha[0] = fa;
            }
        for (uint32_t y = 0; y < ey; ++y)
            for (uint32_t x = 0; x < ex; ++x)
            {
                if (!(y & 1))
                {
                    const uint32_t t0 = decisions[size_t(y) * ex + x].code, t1 = decisions[size_t(y + 1) * ex + x].code;
                    // The low four bits hold the two choices, the high four the two split codes.
                    // An upper block with choice 1 and split 1 over a lower block with 0 and 0
                    // gives 1 + 16 = 17.
                    out.Add(kReference, (t0 & 3) | (t1 & 3) << 2 | (t0 >> 2) << 4 | (t1 >> 2) << 6);
                }
                for (const auto& s : decisions[size_t(y) * ex + x].afterReference)
                    out.Add(s.first, s.second);
            }
    }
}

std::vector<uint8_t> WriteColorEndpoints(uint32_t format, const std::vector<uint32_t>& values)
{
    SymbolStream s;
    if (IsEtc(format))
    {
        uint32_t run = 0;
        for (uint32_t v : values)
        {
            // Each byte is coded as its difference from the previous entry modulo 32: from 30 to 3
            // is 5, and 30 + 5 wraps to 3. The bytes must be below 32 for this to lose nothing.
            for (int b = 0; b < 32; b += 8)
                s.Add(0, (((v >> b) & 0xFF) - ((run >> b) & 0xFF)) & 31);
            run = v;
        }
        return WriteSection(s, { 32 });
    }
    uint32_t run[6] = {};
    for (uint32_t v : values)
    {
        // Two 5-6-5 colours, the one in the low half first. Green has six bits and so a model of
        // its own; red and blue of both colours share the other.
        const uint32_t c[6] = { (v >> 11) & 31, (v >> 5) & 63, v & 31, (v >> 27) & 31, (v >> 21) & 63, (v >> 16) & 31 };
        for (int i = 0; i < 6; ++i)
        {
            const uint32_t mask = (i % 3 == 1) ? 63 : 31;
            s.Add(i % 3 == 1 ? 1 : 0, (c[i] - run[i]) & mask);
            run[i] = c[i];
        }
    }
    return WriteSection(s, { 32, 64 });
}

std::vector<uint8_t> WriteColorSelectors(const std::vector<uint32_t>& values)
{
    SymbolStream s;
    uint32_t run = 0;
    for (uint32_t v : values)
    {
        // Sends what changed against the previous entry, two pixels to a symbol, so an unchanged
        // pair is 0 and repeated patterns code cheaply.
        for (int j = 0; j < 32; j += 4)
            s.Add(0, ((v ^ run) >> j) & 15);
        run = v;
    }
    return WriteSection(s, { 16 });
}

std::vector<uint8_t> WriteAlphaEndpoints(const std::vector<uint16_t>& values)
{
    SymbolStream s;
    uint32_t run0 = 0, run1 = 0;
    for (uint16_t v : values)
    {
        // The low and the high byte are each coded as a difference modulo 256 and share one model.
        s.Add(0, ((v & 0xFF) - run0) & 0xFF);
        s.Add(0, ((v >> 8) - run1) & 0xFF);
        run0 = v & 0xFF;
        run1 = v >> 8;
    }
    return WriteSection(s, { 256 });
}

std::vector<uint8_t> WriteAlphaSelectors(uint32_t format, const std::vector<uint64_t>& values)
{
    SymbolStream s;
    uint64_t run = 0;
    // The 48 bits go out as eight groups of two 3-bit pixels, lowest first, each XORed with the
    // previous entry.
    for (uint64_t v : values)
    {
        if (format == kETC2A)
        {
            // Pixel pairs (2j, 2j + 1) share a running byte.
            for (int j = 0; j < 8; ++j)
                s.Add(0, uint32_t(((v ^ run) >> (6 * j)) & 63));
        }
        else
        {
            for (int half = 0; half < 2; ++half)
                for (int j = 0; j < 4; ++j)
                    s.Add(0, uint32_t(((v ^ run) >> (24 * half + 6 * j)) & 63));
        }
        run = v;
    }
    return WriteSection(s, { 64 });
}

// Overwrites bytes that must already exist, highest first: 0x1234 in two bytes is 12, 34. Bits
// beyond the given width are dropped.
void PutBE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

uint32_t LinearFromDxt1(uint32_t word)
{
    static const uint8_t kLinear[4] = { 0, 3, 1, 2 };
    uint32_t linear = 0;
    for (int p = 0; p < 32; p += 2)
        linear |= uint32_t(kLinear[(word >> p) & 3]) << p;
    return linear;
}

uint64_t LinearFromDxt5(uint64_t field)
{
    static const uint8_t kLinear[8] = { 0, 7, 1, 2, 3, 4, 5, 6 };
    uint64_t linear = 0;
    for (int p = 0; p < 48; p += 3)
        linear |= uint64_t(kLinear[(field >> p) & 7]) << p;
    return linear;
}

void PutLE(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

void AlphaBlockBytes(uint16_t endpoint, uint64_t selector, uint8_t* out)
{
    PutLE(out, endpoint, 2);
    uint64_t field = 0;
    // Takes 3 bits per pixel, with pixel 0 in the lowest bits, both in the linear selector and in
    // the stored field.
    for (int p = 0; p < 16; ++p)
        field |= uint64_t(kDxt5FromLinear[(selector >> (3 * p)) & 7]) << (3 * p);
    PutLE(out + 2, field, 6);
}

void ColorBlockBytes(uint32_t endpoint, uint32_t selector, uint8_t* out)
{
    PutLE(out, endpoint, 4);
    uint32_t word = 0;
    for (int p = 0; p < 16; ++p)
        word |= uint32_t(kDxt1FromLinear[(selector >> (2 * p)) & 3]) << (2 * p);
    PutLE(out + 4, word, 4);
}

void EtcBlockBytes(const CrnBlock& b, uint8_t* out)
{
    const uint32_t a = b.colorEndpoint, d = b.twoEndpoints || b.transposed ? b.colorEndpoint2 : b.colorEndpoint;
    // One bit in the block selects the mode for all three channels, so a single channel with a
    // step outside -4 to 3 forces the other mode.
    bool differential = true;
    for (int c = 0; c < 3; ++c)
    {
        const int delta = int((d >> (8 * c)) & 31) - int((a >> (8 * c)) & 31);
        differential = differential && delta >= -4 && delta <= 3;
    }
    for (int c = 0; c < 3; ++c)
    {
        const int ac = int((a >> (8 * c)) & 31), dc = int((d >> (8 * c)) & 31);
        // Differential mode stores 5 bits and a signed 3-bit step: 10 and 12 give 82. The other
        // mode stores 4 bits of each and drops their lowest: 10 and 20 give 5 and 10, so 90.
        out[c] = differential ? uint8_t((ac << 3) | ((dc - ac) & 7)) : uint8_t((ac >> 1) << 4 | (dc >> 1));
    }
    const int flip = b.transposed ? 0 : 1;
    out[3] = uint8_t(((a >> 24) & 7) << 5 | ((d >> 24) & 7) << 2 | int(differential) << 1 | flip);
    // Most significant bits of ETC pixels 0-15 in bytes 4-5, least in 6-7,
    // pixel n = 4 x column + row, big-endian planes.
    uint32_t msb = 0, lsb = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t e = kEtcFromLinear[(b.colorSelector >> (2 * (x + 4 * y))) & 3];
            // Turning the numbering swaps rows and columns, in step with the flip bit: the pixel
            // at x 1, y 2 is 6 normally and 9 when transposed.
            const int n = b.transposed ? 4 * y + x : 4 * x + y;
            msb |= (e >> 1) << n;
            lsb |= (e & 1) << n;
        }
    out[4] = uint8_t(msb >> 8);
    out[5] = uint8_t(msb);
    out[6] = uint8_t(lsb >> 8);
    out[7] = uint8_t(lsb);
}

void EacBlockBytes(const CrnBlock& b, uint8_t* out)
{
    PutLE(out, b.alphaEndpoint[0], 2);
    uint64_t field = 0;
    for (int k = 0; k < 16; ++k)
    {
        const uint64_t v = (b.alphaSelector[0] >> (3 * k)) & 7;
        // The linear scale runs through the negative steps first, which EAC stores in reverse: 0
        // to 3 become 3 to 0, and 4 to 7 stay.
        const uint64_t eac = v < 4 ? 3 - v : v;
        const int slot = b.transposed ? k : 4 * (k & 3) + (k >> 2);
        // Slot 0 takes the top 3 of the 48 bits, and slots run down the columns: k = 4, the pixel
        // below the first, is slot 1 and is shifted by 42.
        field |= eac << (45 - 3 * slot);
    }
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(field >> (40 - 8 * i));
}
} // namespace

int CrnBlockBytes(uint32_t format)
{
    return format == kDXT1 || format == kDXT5A || format == kETC1 || format == kETC2 ? 8 : 16;
}

// The output must have room for CrnBlockBytes(format) bytes. In 16-byte blocks with colour, alpha
// takes the first 8.
void CrnBlockToBytes(uint32_t format, const CrnBlock& block, uint8_t* out)
{
    if (format == kDXT1)
        ColorBlockBytes(block.colorEndpoint, block.colorSelector, out);
    else if (format >= 1 && format <= kDXT5Last)
    {
        AlphaBlockBytes(block.alphaEndpoint[0], block.alphaSelector[0], out);
        ColorBlockBytes(block.colorEndpoint, block.colorSelector, out + 8);
    }
    else if (format == kDXN0 || format == kDXN1)
    {
        AlphaBlockBytes(block.alphaEndpoint[0], block.alphaSelector[0], out);
        AlphaBlockBytes(block.alphaEndpoint[1], block.alphaSelector[1], out + 8);
    }
    else if (format == kDXT5A)
        AlphaBlockBytes(block.alphaEndpoint[0], block.alphaSelector[0], out);
    else if (format == kETC2A)
    {
        EacBlockBytes(block, out);
        EtcBlockBytes(block, out + 8);
    }
    else
        EtcBlockBytes(block, out);
}

// The reverse of CrnBlockToBytes for the DXT and DXN layouts. An ETC format would be read as alpha
// plus colour, so it must not be passed.
CrnBlock CrnBlockFromDxt(uint32_t format, const uint8_t* bytes)
{
    CrnBlock b;
    auto color = [&](const uint8_t* in) {
        b.colorEndpoint = uint32_t(GetLE(in, 4));
        b.colorSelector = LinearFromDxt1(uint32_t(GetLE(in + 4, 4)));
    };
    auto alpha = [&](const uint8_t* in, int i) {
        b.alphaEndpoint[i] = uint16_t(GetLE(in, 2));
        b.alphaSelector[i] = LinearFromDxt5(GetLE(in + 2, 6));
    };
    if (format == kDXT1)
        color(bytes);
    else if (format == kDXN0 || format == kDXN1)
        alpha(bytes, 0), alpha(bytes + 8, 1);
    else if (format == kDXT5A)
        alpha(bytes, 0);
    else
        alpha(bytes, 0), color(bytes + 8);
    return b;
}

std::vector<uint8_t> WriteCrn(const CrnTexture& t)
{
    const uint32_t format = t.format;
    const bool color = HasColor(format);
    const int alphas = AlphaCount(format);
    Palettes p;
    for (const auto& level : t.blocks)
        for (const CrnBlock& b : level)
        {
            if (color)
            {
                p.colorEndpoints.Add(b.colorEndpoint);
                // Uses the same condition as EncodeEtcLevel, so that a second endpoint it looks up
                // is in the palette and an ignored one takes no place there.
                if (IsEtc(format) && (b.twoEndpoints || b.transposed))
                    p.colorEndpoints.Add(b.colorEndpoint2);
                p.colorSelectors.Add(b.colorSelector);
            }
            for (int a = 0; a < alphas; ++a)
            {
                p.alphaEndpoints.Add(b.alphaEndpoint[a]);
                p.alphaSelectors.Add(b.alphaSelector[a]);
            }
        }
    p.colorEndpoints.Finish();
    p.colorSelectors.Finish();
    p.alphaEndpoints.Finish();
    p.alphaSelectors.Finish();
    // Too many distinct values give an empty result, which is how the caller learns of the
    // failure.
    if (p.colorEndpoints.values.size() > kMaxPalette || p.colorSelectors.values.size() > kMaxPalette ||
        p.alphaEndpoints.values.size() > kMaxPalette || p.alphaSelectors.values.size() > kMaxPalette)
        return {};

    std::vector<SymbolStream> levels(size_t(t.levels));
    for (int level = 0; level < t.levels; ++level)
    {
        if (IsEtc(format))
            EncodeEtcLevel(t, p, level, levels[size_t(level)]);
        else
            EncodeDxtLevel(t, p, level, levels[size_t(level)]);
    }
    // One set of counts per model, in the order of the model ids. A palette the format does not
    // use still gets one slot, because HuffmanLengths needs somewhere to put its fallback symbol.
    std::vector<std::vector<uint64_t>> freq = {
        std::vector<uint64_t>(256, 0),
        std::vector<uint64_t>(std::max<size_t>(1, p.colorEndpoints.values.size()), 0),
        std::vector<uint64_t>(std::max<size_t>(1, p.colorSelectors.values.size()), 0),
        std::vector<uint64_t>(std::max<size_t>(1, p.alphaEndpoints.values.size()), 0),
        std::vector<uint64_t>(std::max<size_t>(1, p.alphaSelectors.values.size()), 0),
    };
    for (const SymbolStream& s : levels)
        s.Count(freq);
    std::vector<Model> models;
    for (const auto& f : freq)
        models.push_back(BuildModel(f));
    BitWriter tables;
    // Tables are sent just for what the format has, so the reader must draw the same conclusion
    // from the format byte.
    SendModel(tables, models[kReference]);
    if (color)
        SendModel(tables, models[kColorDelta]), SendModel(tables, models[kColorSelector]);
    if (alphas)
        SendModel(tables, models[kAlphaDelta]), SendModel(tables, models[kAlphaSelector]);

    const std::vector<uint8_t> sections[5] = {
        tables.Finish(),
        color ? WriteColorEndpoints(format, p.colorEndpoints.values) : std::vector<uint8_t>(),
        color ? WriteColorSelectors(p.colorSelectors.values) : std::vector<uint8_t>(),
        alphas ? WriteAlphaEndpoints(p.alphaEndpoints.values) : std::vector<uint8_t>(),
        alphas ? WriteAlphaSelectors(format, p.alphaSelectors.values) : std::vector<uint8_t>(),
    };
    // 70 fixed bytes plus a 4-byte offset per level, so 10 levels take 110. Bytes 4-5, 10-11 and
    // 19-24 are not set below and stay zero.
    const size_t headerSize = 70 + 4 * size_t(t.levels);
    std::vector<uint8_t> out(headerSize, 0);
    size_t offsets[5];
    for (int i = 0; i < 5; ++i)
    {
        offsets[i] = out.size();
        out.insert(out.end(), sections[i].begin(), sections[i].end());
    }
    for (int level = 0; level < t.levels; ++level)
    {
        // The offset is taken before the level is appended. Each level starts on a byte boundary
        // and can be decoded on its own once the tables are read.
        PutBE(out, 70 + 4 * size_t(level), uint32_t(out.size()), 4);
        const std::vector<uint8_t> bits = levels[size_t(level)].Write(models);
        out.insert(out.end(), bits.begin(), bits.end());
    }
    out[0] = 'H';
    out[1] = 'x';
    PutBE(out, 2, uint32_t(headerSize), 2);
    // The total size is final here, as nothing is appended after this.
    PutBE(out, 6, uint32_t(out.size()), 4);
    PutBE(out, 12, uint32_t(t.width), 2);
    PutBE(out, 14, uint32_t(t.height), 2);
    out[16] = uint8_t(t.levels);
    out[17] = uint8_t(t.faces);
    out[18] = uint8_t(format);
    PutBE(out, 25, t.userData0, 4);
    PutBE(out, 29, t.userData1, 4);
    const size_t counts[4] = { p.colorEndpoints.values.size(), p.colorSelectors.values.size(), p.alphaEndpoints.values.size(),
                               p.alphaSelectors.values.size() };
    for (int i = 0; i < 4; ++i)
    {
        // An 8-byte record per palette: a 3-byte offset, a 3-byte size and a 2-byte count. The
        // second starts at 41 and the fourth ends at 64, just before the tables' own size and
        // offset. The index is i + 1 because section 0 is the tables.
        PutBE(out, 33 + 8 * size_t(i), uint32_t(offsets[i + 1]), 3);
        PutBE(out, 36 + 8 * size_t(i), uint32_t(sections[i + 1].size()), 3);
        PutBE(out, 39 + 8 * size_t(i), uint32_t(counts[i]), 2);
    }
    PutBE(out, 65, uint32_t(sections[0].size()), 2);
    PutBE(out, 67, uint32_t(offsets[0]), 3);
    return out;
}
} // namespace crnwriter
