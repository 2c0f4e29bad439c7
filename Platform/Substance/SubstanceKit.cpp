/*
 * Turns package bytes into pixels in two stages that share the Graph type. A linker handle parses
 * packages, merges them and writes one block of linked bytes; an engine handle parses that block
 * into its own graph, keeps a current value beside each input, and computes the pushed outputs on
 * the CPU when started. Linking writes the state of that moment, so outputs must be created and
 * selected, and inputs made constant, before it. Handles reach their callbacks through a plain
 * context pointer, so a context has to outlive its handles.
 */
#include "Platform/Substance/SubstanceKit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kPackageMagic = 0x50425356;  // "VSBP"
constexpr uint32_t kLinkedMagic = 0x4C425356;   // "VSBL"
// Upper bound for each list length read from bytes, checked before a vector is sized from it.
constexpr uint32_t kMaxCount = 4096;
// Largest "$outputsize" exponent: 1 << 12 gives 4096 pixels a side, which still fits the 16-bit
// sizes in SubstanceTexture_.
constexpr int kMaxLog2Size = 12;

enum Generator : uint32_t
{
    kFlat = 0,
    kChecker = 1,
    kNoise = 2,
};

// One graph parameter. The defaults are four floats whatever the type, so integer inputs are held
// as floats too. The constant flag exists only in the linked form; a package input starts as
// variable.
struct Input
{
    uint32_t identifier = 0;
    int32_t type = 0;
    float defaults[4] = {0, 0, 0, 0};
    uint8_t constant = 0;
    std::string name;
};

// One generator and what it reads. inputA and inputB hold input identifiers, not indices, so they
// must be rewritten whenever an input is renumbered.
struct GraphOutput
{
    uint32_t identifier = 0;
    uint32_t generator = kFlat;
    uint32_t inputA = 0;
    uint32_t inputB = 0;
    uint32_t cells = 1;
};

// An output requested through the linker, mixing channels of graph outputs. Its uid is what the
// engine's callers push, and mipmaps 0 asks for the full chain. It starts deselected, and only
// selected ones are written by the link.
struct CreatedOutput
{
    uint32_t uid = 0;
    int32_t format = 0;
    int32_t mipmaps = 0;
    SubstanceLinkerOutputDesc desc{};
    uint8_t selected = 0;
};

struct Graph
{
    std::vector<Input> inputs;
    std::vector<GraphOutput> outputs;
    std::vector<CreatedOutput> created;
};

// Bounds-checked cursor over the bytes. A failed read clears ok, which is not set again, so
// parsers can read a whole record and test ok once at the end.
struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    template<class T>
    T Take()
    {
        // A short read returns this zero value and leaves the cursor where it was.
        T value{};
        if (size_t(end - at) < sizeof(T))
        {
            ok = false;
            return value;
        }
        // Copying avoids an unaligned access, since names of arbitrary length can leave later
        // fields at odd addresses. Values are taken in the machine's byte order.
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    std::string Text()
    {
        const uint32_t n = Take<uint32_t>();
        if (!ok || n > size_t(end - at))
        {
            ok = false;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(at), n);
        at += n;
        return text;
    }
    // Reads a list length. It gives 0 after any failure, so damaged data sizes no vector and the
    // loops that follow do nothing.
    uint32_t Count()
    {
        const uint32_t n = Take<uint32_t>();
        if (n > kMaxCount)
            ok = false;
        return ok ? n : 0;
    }
};

// Counterpart of Reader: appends raw values in the machine's byte order, and text as a 32-bit
// length followed by its characters without a terminator.
struct Writer
{
    std::vector<uint8_t> bytes;
    template<class T>
    void Put(const T& value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void Text(const std::string& text)
    {
        Put(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
};

// Field order must match what substanceLinkerHandleLink writes. Packages carry no constant byte,
// so reading it there would shift everything after it.
void ReadInput(Reader& r, Input& input, bool linked)
{
    input.identifier = r.Take<uint32_t>();
    input.type = r.Take<int32_t>();
    for (float& v : input.defaults)
        v = r.Take<float>();
    if (linked)
        input.constant = r.Take<uint8_t>();
    input.name = r.Text();
}

void ReadGraphOutput(Reader& r, GraphOutput& output)
{
    output.identifier = r.Take<uint32_t>();
    output.generator = r.Take<uint32_t>();
    output.inputA = r.Take<uint32_t>();
    output.inputB = r.Take<uint32_t>();
    output.cells = r.Take<uint32_t>();
    // Evaluate relies on these limits: cells is a modulus in the noise generator, so 0 would
    // divide by zero, and with at most 1024 cells the checker's product of coordinate and cells
    // stays within 32 bits.
    if (output.generator > kNoise || output.cells == 0 || output.cells > 1024)
        r.ok = false;
}

// Accepts version 1 only. Bytes left over after the last output are ignored, unlike in
// ParseLinked.
bool ParsePackage(const uint8_t* bytes, size_t size, Graph& graph)
{
    Reader r{bytes, bytes + size};
    if (r.Take<uint32_t>() != kPackageMagic || r.Take<uint32_t>() != 1)
        return false;
    graph.inputs.resize(r.Count());
    for (Input& input : graph.inputs)
        ReadInput(r, input, false);
    graph.outputs.resize(r.Count());
    for (GraphOutput& output : graph.outputs)
        ReadGraphOutput(r, output);
    return r.ok;
}

// A linked graph says its own length, so a graph kept in its package needs no size.
bool ParseLinked(const uint8_t* bytes, size_t size, Graph& graph)
{
    // Only the eight header bytes, magic and length, are readable at first; the end moves once the
    // length is known. That length counts from the magic, so it includes the header.
    Reader r{bytes, bytes + 8};
    if (r.Take<uint32_t>() != kLinkedMagic)
        return false;
    const uint32_t length = r.Take<uint32_t>();
    if (size != 0 && length != size)
        return false;
    r.end = bytes + length;
    graph.inputs.resize(r.Count());
    for (Input& input : graph.inputs)
        ReadInput(r, input, true);
    graph.outputs.resize(r.Count());
    for (GraphOutput& output : graph.outputs)
        ReadGraphOutput(r, output);
    graph.created.resize(r.Count());
    for (CreatedOutput& output : graph.created)
    {
        output.uid = r.Take<uint32_t>();
        output.format = r.Take<int32_t>();
        output.mipmaps = r.Take<int32_t>();
        output.desc = r.Take<SubstanceLinkerOutputDesc>();
        // The linker writes selected outputs only, so each one found here counts as selected.
        output.selected = 1;
    }
    // The lists must end exactly at the stated length; a shorter or longer body is rejected.
    return r.ok && r.at == r.end;
}

// Number of values a caller passes for an input type: 0 to 3 are one to four floats, and 4, 8, 9
// and 10 are one to four integers. Other types give 0.
int ComponentCount(int type)
{
    switch (type)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

// Shared by all engine handles, which may run on different threads, hence atomic.
std::atomic<uint64_t> s_ComputedOutputs{0};
} // namespace

struct SubstanceLinkerContext_
{
    SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

struct SubstanceLinkerHandle_
{
    SubstanceLinkerContext_* context;
    Graph graph;
    std::vector<uint8_t> linked;

    // Gives one more than the largest identifier among inputs, graph outputs and created outputs,
    // or 1 for an empty graph. With a highest input of 3, output of 7 and created uid of 9 it
    // returns 10.
    uint32_t NextIdentifier() const
    {
        uint32_t next = 1;
        for (const Input& input : graph.inputs)
            next = std::max(next, input.identifier + 1);
        for (const GraphOutput& output : graph.outputs)
            next = std::max(next, output.identifier + 1);
        for (const CreatedOutput& output : graph.created)
            next = std::max(next, output.uid + 1);
        return next;
    }
};

struct SubstanceEngine_
{
    SubstanceCallbacks callbacks;
};

struct SubstanceHandle_
{
    SubstanceEngine_* context;
    Graph graph;
    // Runs parallel to graph.inputs: values[i] is the current value of inputs[i], constants
    // included, so the two must keep the same order.
    std::vector<std::array<float, 4>> values;
    // Uids waiting for the next start, each held once.
    std::vector<uint32_t> pushed;
    void* userData = nullptr;
    // Image inputs set since the last computation: input index and the caller's descriptor.
    std::vector<std::pair<unsigned, const void*>> images;
};

// Accepts exactly one version and one engine number; otherwise the caller's pointer is left
// unwritten.
int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned version, unsigned engine)
{
    if (context == nullptr || version != 0x10001 || engine != 0x1B)
        return kSubstanceErrorBadArgument;
    *context = new SubstanceLinkerContext_();
    return 0;
}

// A null callback turns the notification off, but clashing identifiers are still renumbered.
int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, int kind,
                                      SubstanceLinkerUIDCollisionCallback callback)
{
    if (context == nullptr || kind != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceErrorBadArgument;
    context->collision = callback;
    return 0;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorBadArgument;
    *handle = new SubstanceLinkerHandle_{context, {}, {}};
    return 0;
}

int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const uint8_t* bytes, size_t size)
{
    // Parsing into a separate graph leaves the handle unchanged when the package is bad. The new
    // graph is joined only after its clashes are settled.
    Graph pushed;
    if (handle == nullptr || bytes == nullptr || !ParsePackage(bytes, size, pushed))
        return kSubstanceErrorBadData;
    // Identifiers already in the handle are renumbered, and the caller is told (kind 0 outputs, 1 inputs).
    for (GraphOutput& output : pushed.outputs)
    {
        bool clash = false;
        for (const GraphOutput& other : handle->graph.outputs)
            clash = clash || other.identifier == output.identifier;
        if (!clash)
            continue;
        // The handle's graph does not grow during this loop, so the position in the package is
        // added to keep new numbers distinct. If the handle's next identifier is 8, clashing
        // outputs at positions 0 and 2 become 8 and 10.
        const uint32_t next = handle->NextIdentifier() + uint32_t(&output - pushed.outputs.data());
        if (handle->context->collision != nullptr)
            handle->context->collision(handle, 0, output.identifier, next);
        output.identifier = next;
    }
    // Input numbers start past the range the outputs could have used: with a next identifier of 8
    // and three pushed outputs, the first clashing input becomes 11.
    uint32_t spare = handle->NextIdentifier() + uint32_t(pushed.outputs.size());
    for (Input& input : pushed.inputs)
    {
        bool clash = false;
        for (const Input& other : handle->graph.inputs)
            clash = clash || other.identifier == input.identifier;
        if (!clash)
            continue;
        const uint32_t next = spare++;
        if (handle->context->collision != nullptr)
            handle->context->collision(handle, 1, input.identifier, next);
        // The package's own generators refer to the input by its old identifier and must follow
        // it, or they would read the input of the graph already in the handle.
        for (GraphOutput& output : pushed.outputs)
        {
            if (output.inputA == input.identifier)
                output.inputA = next;
            if (output.inputB == input.identifier)
                output.inputB = next;
        }
        input.identifier = next;
    }
    handle->graph.inputs.insert(handle->graph.inputs.end(), pushed.inputs.begin(), pushed.inputs.end());
    handle->graph.outputs.insert(handle->graph.outputs.end(), pushed.outputs.begin(), pushed.outputs.end());
    return 0;
}

// Records a new output and returns its uid. All four components must name a graph output already
// in the handle and a channel from 0 to 3, so packages are pushed first. The description is
// copied.
int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, uint32_t* uid, int pixelFormat, int mipmaps,
                                      int, const SubstanceLinkerOutputDesc* description)
{
    if (handle == nullptr || uid == nullptr || description == nullptr || mipmaps < 0 || mipmaps > 16)
        return kSubstanceErrorBadArgument;
    for (const SubstanceLinkerOutputComponent& component : description->components)
    {
        bool found = false;
        for (const GraphOutput& output : handle->graph.outputs)
            found = found || output.identifier == component.outputUID;
        if (!found || component.channel > 3)
            return kSubstanceErrorNoOutput;
    }
    CreatedOutput created;
    created.uid = handle->NextIdentifier();
    created.format = pixelFormat;
    created.mipmaps = mipmaps;
    created.desc = *description;
    handle->graph.created.push_back(created);
    *uid = created.uid;
    return 0;
}

// Freezes an input at the given integers, stored as floats in its defaults. The input stays in the
// graph, but the engine no longer gives it an index that callers can set.
int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, uint32_t uid, const int32_t values[4])
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    for (Input& input : handle->graph.inputs)
        if (input.identifier == uid)
        {
            for (int i = 0; i < 4; ++i)
                input.defaults[i] = float(values[i]);
            input.constant = 1;
            return 0;
        }
    return kSubstanceErrorNoInput;
}

// Mode 2 ignores the uid and clears every selection; any other mode selects the one output named.
// Deselecting all and then selecting a few limits the next link to those.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, int mode, uint32_t uid)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    if (mode == 2)
    {
        for (CreatedOutput& output : handle->graph.created)
            output.selected = 0;
        return 0;
    }
    for (CreatedOutput& output : handle->graph.created)
        if (output.uid == uid)
        {
            output.selected = 1;
            return 0;
        }
    return kSubstanceErrorNoOutput;
}

// Serialises the graph in the order ParseLinked reads it. The handle owns the resulting buffer,
// and linking again replaces it, so pointers from an earlier link end there.
int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const uint8_t** bytes, size_t* size)
{
    if (handle == nullptr || bytes == nullptr || size == nullptr)
        return kSubstanceErrorBadArgument;
    Writer w;
    w.Put(kLinkedMagic);
    // Placeholder for the total length, which is known only once everything is written and is then
    // copied in at offset 4.
    w.Put(uint32_t(0));
    // Constants leave the linked graph's inputs but stay readable by the generators.
    w.Put(uint32_t(handle->graph.inputs.size()));
    for (const Input& input : handle->graph.inputs)
    {
        w.Put(input.identifier);
        w.Put(input.type);
        for (float v : input.defaults)
            w.Put(v);
        w.Put(input.constant);
        w.Text(input.name);
    }
    w.Put(uint32_t(handle->graph.outputs.size()));
    for (const GraphOutput& output : handle->graph.outputs)
    {
        w.Put(output.identifier);
        w.Put(output.generator);
        w.Put(output.inputA);
        w.Put(output.inputB);
        w.Put(output.cells);
    }
    // The count precedes the records, so the selected outputs are totalled first; selected is 0 or
    // 1, which makes the sum a count.
    uint32_t selected = 0;
    for (const CreatedOutput& output : handle->graph.created)
        selected += output.selected;
    w.Put(selected);
    for (const CreatedOutput& output : handle->graph.created)
        if (output.selected)
        {
            w.Put(output.uid);
            w.Put(output.format);
            w.Put(output.mipmaps);
            w.Put(output.desc);
        }
    const uint32_t length = uint32_t(w.bytes.size());
    std::memcpy(w.bytes.data() + 4, &length, 4);
    handle->linked = std::move(w.bytes);
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return 0;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle)
{
    delete handle;
    return 0;
}

int substanceLinkerContextRelease(SubstanceLinkerContext_* context)
{
    delete context;
    return 0;
}

int substanceContextInit(SubstanceEngine_** context, const SubstanceCallbacks& callbacks)
{
    if (context == nullptr || callbacks.malloc == nullptr || callbacks.free == nullptr)
        return kSubstanceErrorBadArgument;
    *context = new SubstanceEngine_{callbacks};
    return 0;
}

int substanceContextRelease(SubstanceEngine_* context)
{
    delete context;
    return 0;
}

// Builds a computable handle from linked bytes. They are parsed into the handle's own graph, so
// the caller's buffer is not read after this returns.
int substanceHandleInit(SubstanceHandle_** handle, SubstanceEngine_* context, const uint8_t* bytes, size_t size, void*)
{
    if (handle == nullptr || context == nullptr || bytes == nullptr)
        return kSubstanceErrorBadArgument;
    SubstanceHandle_* made = new SubstanceHandle_{context, {}, {}, {}, nullptr, {}};
    if (!ParseLinked(bytes, size, made->graph))
    {
        delete made;
        return kSubstanceErrorBadData;
    }
    // Constants are not the handle's inputs: only variable ones are indexed.
    std::vector<Input> variable;
    for (const Input& input : made->graph.inputs)
        if (!input.constant)
            variable.push_back(input);
    // Constants go behind the variable inputs so the generators can still find them. Inputs A, B
    // (constant), C become A, C, B: callers see indices 0 and 1, and B is reachable only by
    // identifier or name.
    for (const Input& input : made->graph.inputs)
        if (input.constant)
            variable.push_back(input);
    made->graph.inputs = std::move(variable);
    for (const Input& input : made->graph.inputs)
        made->values.push_back({input.defaults[0], input.defaults[1], input.defaults[2], input.defaults[3]});
    *handle = made;
    return 0;
}

namespace
{
// Because variable inputs come first, this count is also the limit for a caller's input index.
size_t VariableInputCount(const SubstanceHandle_& handle)
{
    size_t n = 0;
    for (const Input& input : handle.graph.inputs)
        n += input.constant ? 0 : 1;
    return n;
}

// Looks through constants as well as variable inputs and returns null when the identifier is
// absent.
const std::array<float, 4>* FindValue(const SubstanceHandle_& handle, uint32_t identifier)
{
    for (size_t i = 0; i < handle.graph.inputs.size(); ++i)
        if (handle.graph.inputs[i].identifier == identifier)
            return &handle.values[i];
    return nullptr;
}

// Also searches constants, so "$outputsize" and "$randomseed" keep working after the linker has
// frozen them.
const std::array<float, 4>* FindNamed(const SubstanceHandle_& handle, const char* name)
{
    for (size_t i = 0; i < handle.graph.inputs.size(); ++i)
        if (handle.graph.inputs[i].name == name)
            return &handle.values[i];
    return nullptr;
}

// Mixes seed and lattice coordinates into 32 bits with wrapping unsigned arithmetic. The result
// depends on nothing else, so equal seeds give equal noise.
uint32_t Hash(uint32_t seed, uint32_t x, uint32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ x * 0x85EBCA77u ^ y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// One channel value in [0, 1] of a graph output at a pixel centre.
float Evaluate(const SubstanceHandle_& handle, const GraphOutput& output, int x, int y, int width, int height,
               uint32_t channel)
{
    // Used when a generator names an input the graph lacks: black with full alpha.
    static const std::array<float, 4> kZero{0, 0, 0, 1};
    const std::array<float, 4>* a = FindValue(handle, output.inputA);
    const std::array<float, 4>* b = FindValue(handle, output.inputB);
    const std::array<float, 4>& colorA = a != nullptr ? *a : kZero;
    const std::array<float, 4>& colorB = b != nullptr ? *b : kZero;
    switch (output.generator)
    {
    case kChecker:
    {
        // Maps the pixel to a cell with integer division. With 4 cells over 256 pixels, x 63 falls
        // in cell 0 and x 64 in cell 1; an odd sum of cell indices picks the second colour.
        const uint32_t cx = uint32_t(x) * output.cells / uint32_t(width);
        const uint32_t cy = uint32_t(y) * output.cells / uint32_t(height);
        return ((cx + cy) & 1) != 0 ? colorB[channel] : colorA[channel];
    }
    case kNoise:
    {
        // Noise is grey with opaque alpha: the other three channels all get the same value, since
        // the hash does not take the channel.
        if (channel == 3)
            return 1.0f;
        const std::array<float, 4>* seed = FindNamed(handle, "$randomseed");
        // The float goes through a signed integer first, so a negative seed wraps to a valid
        // unsigned one.
        const uint32_t s = seed != nullptr ? uint32_t(int32_t((*seed)[0])) : 0;
        const float fx = (float(x) + 0.5f) * float(output.cells) / float(width);
        const float fy = (float(y) + 0.5f) * float(output.cells) / float(height);
        const uint32_t ix = uint32_t(fx), iy = uint32_t(fy);
        const float tx = fx - float(ix), ty = fy - float(iy);
        auto corner = [&](uint32_t cx, uint32_t cy) {
            // The modulo makes the last cell blend into the first, so the noise tiles. Dropping
            // eight bits leaves 24, which a float holds exactly, so the quotient is at least 0 and
            // below 1.
            return float(Hash(s, cx % output.cells, cy % output.cells) >> 8) / float(1u << 24);
        };
        // Bilinear blend of the four lattice corners: along x on both rows, then along y between
        // them.
        const float top = corner(ix, iy) * (1 - tx) + corner(ix + 1, iy) * tx;
        const float bottom = corner(ix, iy + 1) * (1 - tx) + corner(ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }
    default:
        return colorA[channel];
    }
}

uint8_t ToByte(float v)
{
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint8_t(std::lround(v * 255.0f));
}

// Computes one created output with its mip levels in a single RGBA8 block, then passes it to the
// completion callback. The top level is evaluated per pixel and the rest are averaged down from
// it.
int ComputeOutput(SubstanceHandle_& handle, const CreatedOutput& created)
{
    // 256 by 256 when the graph has no "$outputsize". That input holds exponents, so 9 and 8 mean
    // 512 by 256.
    int log2Width = 8, log2Height = 8;
    if (const std::array<float, 4>* size = FindNamed(handle, "$outputsize"))
    {
        log2Width = std::clamp(int((*size)[0]), 0, kMaxLog2Size);
        log2Height = std::clamp(int((*size)[1]), 0, kMaxLog2Size);
    }
    const int width = 1 << log2Width, height = 1 << log2Height;
    const int fullChain = std::max(log2Width, log2Height) + 1;
    // A request for more levels than the size allows is cut to the full chain; 512 by 256 has at
    // most 10.
    const int levels = created.mipmaps == 0 ? fullChain : std::min(created.mipmaps, fullChain);
    // Levels lie one after another without padding, four bytes a pixel. A full 4 by 2 chain takes
    // 32 + 8 + 4 = 44 bytes.
    size_t total = 0;
    for (int level = 0; level < levels; ++level)
        total += size_t(std::max(width >> level, 1)) * size_t(std::max(height >> level, 1)) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(handle.context->callbacks.malloc(total, 16));
    if (pixels == nullptr)
        return kSubstanceErrorMemory;
    // Each channel's source is looked up once here instead of at every pixel. A channel without a
    // source stays at 0 before levels are applied.
    const GraphOutput* sources[4] = {};
    for (int c = 0; c < 4; ++c)
        for (const GraphOutput& output : handle.graph.outputs)
            if (output.identifier == created.desc.components[c].outputUID)
                sources[c] = &output;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const SubstanceLinkerOutputComponent& component = created.desc.components[c];
                float v = sources[c] != nullptr ? Evaluate(handle, *sources[c], x, y, width, height, component.channel)
                                                : 0.0f;
                if (created.desc.levelsApply)
                    v = component.levelMin + (component.levelMax - component.levelMin) * v;
                pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] = ToByte(v);
            }
    // Each smaller level averages two by two texels of the one above.
    uint8_t* above = pixels;
    int w = width, h = height;
    for (int level = 1; level < levels; ++level)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        uint8_t* next = above + size_t(w) * size_t(h) * 4;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // Once a side has shrunk to one texel, both samples on that axis clamp to it,
                    // so a 1 by 2 level still averages correctly into 1 by 1.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    const int sum = above[(y0 * w + x0) * 4 + c] + above[(y0 * w + x1) * 4 + c]
                                    + above[(y1 * w + x0) * 4 + c] + above[(y1 * w + x1) * 4 + c];
                    // Adding 2 rounds to nearest instead of down: a sum of 46 gives 12, where
                    // plain division would give 11.
                    next[(y * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        above = next;
        w = nw;
        h = nh;
    }
    SubstanceTexture_ texture;
    texture.buffer = pixels;
    texture.level0Width = uint16_t(width);
    texture.level0Height = uint16_t(height);
    texture.pixelFormat = kSubstancePixelFormatRGBA8;
    texture.channelsOrder = 0;
    // 0 is passed back for a full-chain request; otherwise this is the number of levels really in
    // the buffer, after the cut above.
    texture.mipmapCount = uint8_t(created.mipmaps == 0 ? 0 : levels);
    s_ComputedOutputs.fetch_add(1);
    // The callback takes over the pixel buffer, while the texture record itself is a local that
    // ends with this call. Without a callback nobody would receive the pixels, so they are freed
    // here.
    if (handle.context->callbacks.outputCompleted != nullptr)
        handle.context->callbacks.outputCompleted(&handle, created.uid, texture);
    else
        handle.context->callbacks.free(pixels);
    return 0;
}
} // namespace

// The name points into the handle's own string and is valid until the handle is released.
int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned index, SubstanceInputDesc* description)
{
    if (handle == nullptr || description == nullptr || index >= VariableInputCount(*handle))
        return kSubstanceErrorNoInput;
    const Input& input = handle->graph.inputs[index];
    description->identifier = input.identifier;
    description->type = input.type;
    description->name = input.name.c_str();
    return 0;
}

// Sets the current value of a variable input for later starts. Hints, type 6 and null images are
// accepted without effect; other values must match the input's declared type.
int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned flags, unsigned index, int type, const void* value,
                                void*)
{
    if (handle == nullptr || index >= VariableInputCount(*handle))
        return kSubstanceErrorNoInput;
    if ((flags & kSubstanceInputHint) == 0 && type == 5 && value != nullptr)
    {
        // Only the descriptor pointer is kept, so it must stay valid until the next start. Setting
        // the same input again replaces the pointer, leaving one lock call per input.
        auto same = std::find_if(handle->images.begin(), handle->images.end(),
                                 [index](const std::pair<unsigned, const void*>& image) { return image.first == index; });
        if (same != handle->images.end())
            same->second = value;
        else
            handle->images.emplace_back(index, value);
        return 0;
    }
    if ((flags & kSubstanceInputHint) != 0 || type == 5 || type == 6)
        return 0;
    if (value == nullptr || type != handle->graph.inputs[index].type)
        return kSubstanceErrorBadArgument;
    const int count = ComponentCount(type);
    std::array<float, 4>& target = handle->values[index];
    // Only the type's own components are written. Integers are converted to float, which is exact
    // up to 16777216 in magnitude.
    for (int i = 0; i < count; ++i)
    {
        if (type <= 3)
            target[size_t(i)] = static_cast<const float*>(value)[i];
        else
            target[size_t(i)] = float(static_cast<const int32_t*>(value)[i]);
    }
    return 0;
}

// Queues outputs for the next start, ignoring repeats. An unknown uid stops the call, but those
// before it in the list remain queued.
int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned, const uint32_t* uids, unsigned count, void*)
{
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kSubstanceErrorBadArgument;
    for (unsigned i = 0; i < count; ++i)
    {
        bool found = false;
        for (const CreatedOutput& output : handle->graph.created)
            found = found || output.uid == uids[i];
        if (!found)
            return kSubstanceErrorNoOutput;
        if (std::find(handle->pushed.begin(), handle->pushed.end(), uids[i]) == handle->pushed.end())
            handle->pushed.push_back(uids[i]);
    }
    return 0;
}

// Runs everything on the calling thread: first the image callbacks, then each queued output in
// push order, with its completion callback called before this returns.
int substanceHandleStart(SubstanceHandle_* handle, unsigned)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    // The generators read no image, but the caller still fills each one first.
    const std::vector<std::pair<unsigned, const void*>> images = std::move(handle->images);
    handle->images.clear();
    if (handle->context->callbacks.inputImageLock != nullptr)
        for (const auto& image : images)
            handle->context->callbacks.inputImageLock(handle, image.first, image.second);
    // A copy keeps this loop steady if a completion callback changes the handle's queue. On an
    // error the queue is not cleared, so the next start begins again from its first output.
    const std::vector<uint32_t> pushed = handle->pushed;
    for (uint32_t uid : pushed)
        for (const CreatedOutput& output : handle->graph.created)
            if (output.uid == uid)
                if (int error = ComputeOutput(*handle, output))
                    return error;
    handle->pushed.clear();
    return 0;
}

// Drops queued outputs and pending images without computing them. Input values already set are
// kept.
int substanceHandleFlush(SubstanceHandle_* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    handle->pushed.clear();
    handle->images.clear();
    return 0;
}

// Checks its arguments and changes nothing, as computation does not depend on the hardware
// description.
int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned, const void* hardware, void*, void*)
{
    return handle != nullptr && hardware != nullptr ? 0 : kSubstanceErrorBadArgument;
}

int substanceHandleRelease(SubstanceHandle_* handle)
{
    delete handle;
    return 0;
}

// Stores the pointer without taking ownership; releasing the handle does not free it. The handle
// must not be null here or in the getter.
void substanceHandleSetUserData(SubstanceHandle_* handle, void* data)
{
    handle->userData = data;
}

void* substanceHandleGetUserData(SubstanceHandle_* handle)
{
    return handle->userData;
}

uint64_t substanceComputedOutputCount()
{
    return s_ComputedOutputs.load();
}
