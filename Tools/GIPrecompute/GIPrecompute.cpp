/*
 * Turns a text description of flat surfaces and light probes into precomputed lighting files.
 * ParseScene fills the scene; WriteScene then handles the systems one by one, and the probe sets
 * after them, because these need the sample points of their system. A system is sampled at one
 * point per covered texel, and point pairs that see each other get a form factor; probes are
 * linked to the same points. Point indices tie the tables together, so their order must not change
 * between steps. Files are named by a hash of computed content, and a text manifest written last
 * lists the names.
 */
#include "Tools/GIPrecompute/GIPrecompute.h"

#include "Runtime/Utilities/SpookyV2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace GIPrecompute
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// How far points are lifted off their surface, in scene units, so that a ray does not start or end
// inside its own quad.
constexpr float kRayOffset = 1e-4f;
// Also sets the precision of the stored visibility: with 64 rays a point's value is a multiple of
// 1/64.
constexpr int kHemisphereSamples = 64;
constexpr int kSphereSamples = 128;
constexpr int32_t kSolverType = 5; // the files carry the "neo" platform extension

// Geometry is computed in double and narrowed to float only when written.
struct Vec3
{
    double x = 0, y = 0, z = 0;
};
Vec3 V(const float* f)
{
    return {f[0], f[1], f[2]};
}
Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}
// A vector of length zero comes back unchanged, which avoids a division by zero.
Vec3 Normalised(Vec3 a)
{
    const double l = Length(a);
    return l > 0 ? a * (1.0 / l) : a;
}

// The sample at the centre of one covered texel; its index in the list is the number the files use
// for it.
struct Point
{
    Vec3 position;
    Vec3 normal;
    // The part of the quad's surface that one texel stands for, not the area of the whole quad.
    double area = 0;
    int texelX = 0, texelY = 0;
    int quad = 0;
};

// Little-endian byte writer.
class Bytes
{
public:
    // Appends the value's bytes as they lie in memory, so the argument's type sets the width in
    // the file. The callers cast for that reason: dropping a cast to uint32_t from a size_t would
    // write 8 bytes instead of 4 on a 64-bit build.
    template<class T>
    void Put(const T& value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        m_Data.insert(m_Data.end(), p, p + sizeof(T));
    }
    void PutHash(const Hash128& hash) { Put(hash.hashData); }
    void PutBytes(const std::vector<uint8_t>& bytes) { m_Data.insert(m_Data.end(), bytes.begin(), bytes.end()); }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    std::vector<uint8_t> m_Data;
};

// Both seeds start at zero, so equal bytes give the same hash, and the same file name, in every
// run.
Hash128 HashOf(const void* data, size_t length)
{
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(data, length, &h1, &h2);
    return Hash128(h1, h2);
}

Hash128 HashOfText(const std::string& text)
{
    return HashOf(text.data(), text.size());
}

// The segment from a to b (both already lifted off their surfaces) crosses a quad.
bool Blocked(const std::vector<Quad>& quads, Vec3 a, Vec3 b, bool toInfinity)
{
    // Left at its full length, so t below is 0 at a and 1 at b. With toInfinity, b only gives the
    // direction and t has no upper limit.
    const Vec3 d = b - a;
    for (const Quad& q : quads)
    {
        const Vec3 o = V(q.origin), u = V(q.edgeU), v = V(q.edgeV);
        const Vec3 n = Cross(u, v);
        const double denom = Dot(n, d);
        // The ray runs along the quad's plane, or the quad has no area; either way there is no
        // single crossing point.
        if (std::fabs(denom) < 1e-12)
            continue;
        const double t = Dot(n, o - a) / denom;
        // Leaves out hits behind the start and at either end, so the surfaces the segment joins do
        // not block it.
        if (t <= 1e-6 || (!toInfinity && t >= 1.0 - 1e-6))
            continue;
        const Vec3 hit = a + d * t - o;
        // Solve hit = s·u + r·v in the quad's plane.
        const double uu = Dot(u, u), uv = Dot(u, v), vv = Dot(v, v);
        // Works for edges that are not perpendicular. With u = (2, 0, 0), v = (0, 1, 0) and hit =
        // (1, 0.5, 0): hu = 2, hv = 0.5, det = 4, so s = 2 * 1 / 4 = 0.5 and r = 0.5 * 4 / 4 =
        // 0.5, which is inside.
        const double hu = Dot(hit, u), hv = Dot(hit, v);
        const double det = uu * vv - uv * uv;
        if (std::fabs(det) < 1e-18)
            continue;
        const double s = (hu * vv - hv * uv) / det;
        const double r = (hv * uu - hu * uv) / det;
        if (s >= 0 && s <= 1 && r >= 0 && r <= 1)
            return true;
    }
    return false;
}

// Moves to the side the normal points to, so only that side of a quad sends and receives light.
Vec3 Lift(const Point& p)
{
    return p.position + p.normal * kRayOffset;
}

// Deterministic directions: a Fibonacci spiral over the sphere, or over the
// hemisphere around n, cosine-distributed.
std::vector<Vec3> SphereDirections(int count)
{
    std::vector<Vec3> out;
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i)
    {
        // Equal steps in z cut a sphere into bands of equal area, so the directions are spread
        // evenly. For 128 of them z runs from 0.9921875 down to -0.9921875 and never reaches a
        // pole.
        const double z = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        out.push_back({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    return out;
}

std::vector<Vec3> CosineHemisphere(Vec3 n, int count)
{
    // Any axis not close to n will do; x is swapped for y when n nearly follows x, as the cross
    // product would shrink towards zero. n must have length 1 for the frame to be orthonormal.
    const Vec3 helper = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 t = Normalised(Cross(helper, n));
    const Vec3 b = Cross(n, t);
    std::vector<Vec3> out;
    const double golden = kPi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i)
    {
        // Spreads points evenly over the unit disc; raising them to the hemisphere then gives the
        // cosine distribution. Of 64, the first has r = 0.088 and z = 0.996, the last the reverse.
        // A plain average over these rays is therefore already cosine-weighted.
        const double r = std::sqrt((i + 0.5) / count);
        const double phi = golden * i;
        const double z = std::sqrt(std::max(0.0, 1.0 - r * r));
        out.push_back(t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * z);
    }
    return out;
}

// Goes through the texels row by row and places a point where a quad's UV rectangle covers the
// texel's centre. pointOfTexel gets the point's index, or -1 where no quad covers it.
std::vector<Point> SamplePoints(const SystemDesc& system, std::vector<int>& pointOfTexel)
{
    std::vector<Point> points;
    pointOfTexel.assign(size_t(system.width) * size_t(system.height), -1);
    for (int y = 0; y < system.height; ++y)
        for (int x = 0; x < system.width; ++x)
        {
            // The centre of the texel: in a width of 4, texel 0 has u = 0.125.
            const double u = (x + 0.5) / system.width, v = (y + 0.5) / system.height;
            for (size_t qi = 0; qi < system.quads.size(); ++qi)
            {
                const Quad& q = system.quads[qi];
                const double du = q.uv1[0] - q.uv0[0], dv = q.uv1[1] - q.uv0[1];
                // A UV rectangle with no width or height covers no texel and would divide by zero
                // below.
                if (du == 0 || dv == 0)
                    continue;
                const double s = (u - q.uv0[0]) / du, t = (v - q.uv0[1]) / dv;
                // The upper edge is excluded, so a centre exactly on the border of two adjoining
                // rectangles belongs to one only. Since du and dv keep their sign, mirrored
                // rectangles work as well.
                if (s < 0 || s >= 1 || t < 0 || t >= 1)
                    continue;
                Point p;
                p.position = V(q.origin) + V(q.edgeU) * s + V(q.edgeV) * t;
                const Vec3 n = Cross(V(q.edgeU), V(q.edgeV));
                p.normal = Normalised(n);
                // The quad's area divided by the texels it spans. An area of 2 over half of 8
                // columns and all of 4 rows gives 2 / 4 / 4 = 0.125.
                p.area = Length(n) / (std::fabs(du) * system.width) / (std::fabs(dv) * system.height);
                p.texelX = x;
                p.texelY = y;
                p.quad = int(qi);
                pointOfTexel[size_t(y) * size_t(system.width) + size_t(x)] = int(points.size());
                points.push_back(p);
                // The first quad in the list wins where rectangles overlap, so a texel never has
                // more than one point.
                break;
            }
        }
    return points;
}

bool WriteFile(const std::string& folder, const Hash128& hash, const char* extension, const Bytes& bytes,
               std::string& error)
{
    const std::string name = Hash128ToString(hash).c_str();
    const std::filesystem::path dir = std::filesystem::path(folder) / name.substr(0, 2);
    std::error_code ec;
    // The error code is not tested here: without the folder the file cannot be opened, and the
    // check after the write reports it.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path path = dir / (name + "." + extension);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.Data().data()), std::streamsize(bytes.Data().size()));
    if (!out)
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// What a system leaves behind for its probe sets and the manifest, so that the points are sampled
// once.
struct SystemResult
{
    Hash128 input;
    Hash128 radiosity;
    std::vector<Point> points;
};

bool WriteSystem(const SystemDesc& system, const std::string& folder, SystemResult& result, std::string& error)
{
    std::vector<int> pointOfTexel;
    result.points = SamplePoints(system, pointOfTexel);
    const std::vector<Point>& points = result.points;
    const uint32_t n = uint32_t(points.size());

    // Made from the name and the raw bytes of the quads; resolution and albedo do not enter into
    // it. Probe sets refer to their system by this hash.
    std::string identity = "system:" + system.name;
    identity.append(reinterpret_cast<const char*>(system.quads.data()), system.quads.size() * sizeof(Quad));
    result.input = HashOfText(identity);
    const Hash128& guid = result.input;

    // Form factors with visibility, and their directions.
    std::vector<uint32_t> ffStart{0};
    // The factors of all points in one list, with those of point i from ffStart[i] up to ffStart[i
    // + 1]. Rows of 3 and 2 entries give the starts 0, 3, 5. Hence the leading zero and the one
    // extra start.
    std::vector<std::pair<uint32_t, float>> ff;
    std::vector<float> ffDirections;
    for (uint32_t i = 0; i < n; ++i)
    {
        std::vector<std::pair<float, uint32_t>> row;
        for (uint32_t j = 0; j < n; ++j)
        {
            if (i == j)
                continue;
            const Vec3 d = points[j].position - points[i].position;
            const double r2 = Dot(d, d);
            if (r2 <= 0)
                continue;
            const Vec3 dir = d * (1.0 / std::sqrt(r2));
            const double cosI = Dot(points[i].normal, dir), cosJ = -Dot(points[j].normal, dir);
            // Each point must lie in front of the other's surface; points of one flat quad drop
            // out here too. Testing this first spares the costly search for blockers.
            if (cosI <= 0 || cosJ <= 0)
                continue;
            if (Blocked(system.quads, Lift(points[i]), Lift(points[j]), false))
                continue;
            // The larger of squared distance and area keeps near points finite. Facing points with
            // area 0.25 give 0.25 / pi = 0.08 at distance 1; at distance 0.1 the divisor stays at
            // 0.25 * pi, so the factor is 0.32 and not 7.96.
            const double f = points[j].area * cosI * cosJ / (kPi * std::max(r2, points[j].area));
            row.push_back({float(f), j});
        }
        // A limit of zero or less keeps everything. Otherwise the largest factors stay, and the
        // share of the dropped ones is not spread over the rest.
        if (system.maxFormFactorsPerPoint > 0 && row.size() > size_t(system.maxFormFactorsPerPoint))
        {
            std::partial_sort(row.begin(), row.begin() + system.maxFormFactorsPerPoint, row.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first; });
            row.resize(size_t(system.maxFormFactorsPerPoint));
        }
        // The selection above leaves the row ordered by strength; this puts it back in order of
        // point index.
        std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& entry : row)
        {
            ff.push_back({entry.second, entry.first});
            // Pushed in step with the factors, so the direction of factor k starts at float 3 * k.
            const Vec3 dir = Normalised(points[entry.second].position - points[i].position);
            ffDirections.insert(ffDirections.end(), {float(dir.x), float(dir.y), float(dir.z)});
        }
        ffStart.push_back(uint32_t(ff.size()));
    }

    std::vector<float> environmentVisibility;
    for (const Point& p : points)
    {
        int open = 0;
        for (const Vec3& dir : CosineHemisphere(p.normal, kHemisphereSamples))
            open += Blocked(system.quads, Lift(p), Lift(p) + dir, true) ? 0 : 1;
        environmentVisibility.push_back(float(open) / kHemisphereSamples);
    }

    const auto putHeader = [&](Bytes& b, uint32_t magic) {
        b.Put(magic);
        b.Put(kSolverType);
        b.PutHash(guid);
    };

    Bytes rsc;
    putHeader(rsc, 0x31435352u);
    rsc.Put(n);
    rsc.Put(int32_t(system.width));
    rsc.Put(int32_t(system.height));
    rsc.Put(int32_t(system.width));
    rsc.Put(int32_t(system.height));
    rsc.Put(uint32_t(ff.size()));
    rsc.Put(n); // one texel entry per point
    for (uint32_t s : ffStart)
        rsc.Put(s);
    for (const auto& entry : ff)
    {
        rsc.Put(entry.first);
        rsc.Put(entry.second);
    }
    uint32_t texelEntries = 0;
    // Running totals, one more than there are texels: the entries of texel k lie between value k
    // and value k + 1. For the texels 0, -1, 1 the values are 0, 1, 1, 2, and the empty one has an
    // empty range.
    rsc.Put(texelEntries);
    for (int t : pointOfTexel)
    {
        texelEntries += t >= 0 ? 1 : 0;
        rsc.Put(texelEntries);
    }
    for (int t : pointOfTexel)
        if (t >= 0)
        {
            rsc.Put(uint32_t(t));
            // Full weight, because a covered texel has exactly one point.
            rsc.Put(1.0f);
        }
    rsc.Put(uint32_t(1));
    rsc.Put(uint32_t(4));
    // The length of the direction block in bytes, at 4 per float.
    rsc.Put(uint32_t(ffDirections.size() * 4));
    for (float f : ffDirections)
        rsc.Put(f);
    // Taken once the buffer is complete. It names all six files of the system, which is how they
    // are found together.
    result.radiosity = HashOf(rsc.Data().data(), rsc.Data().size());
    const Hash128& fileHash = result.radiosity;

    Bytes iws;
    putHeader(iws, 0x31535749u);
    iws.Put(n);
    iws.Put(int32_t(system.width));
    iws.Put(int32_t(system.height));
    for (const Point& p : points)
    {
        for (double c : {p.position.x, p.position.y, p.position.z, p.normal.x, p.normal.y, p.normal.z})
            iws.Put(float(c));
        for (float c : system.albedo)
            iws.Put(c);
    }
    iws.Put(uint32_t(0));

    Bytes vis;
    // The size of what follows, without this field itself: 8 bytes for the next two values and 4
    // per point, so 48 for 10 points.
    vis.Put(uint32_t(8 + 4 * n));
    vis.Put(0x31534956u);
    vis.Put(n);
    for (float f : environmentVisibility)
        vis.Put(f);

    Bytes caw;
    caw.Put(0x31574143u);
    caw.Put(n);
    caw.Put(uint32_t(1));
    for (const Point& p : points)
    {
        caw.Put(uint32_t(0));
        caw.Put(int32_t(p.texelX));
        caw.Put(int32_t(p.texelY));
    }
    caw.PutHash(HashOfText("material:" + system.name));
    caw.Put(uint32_t(0));

    Bytes rgb;
    rgb.Put(0x58424752u);
    rgb.Put(uint32_t(system.width));
    rgb.Put(uint32_t(system.height));
    Bytes ecm;
    ecm.Put(int32_t(system.width));
    ecm.Put(int32_t(system.height));
    for (int t : pointOfTexel)
    {
        // Clamped first so that the result fits a byte, then rounded by adding a half: 0.5 becomes
        // 128 and 1 becomes 255. Uncovered texels are zero, including the last byte below.
        for (float c : system.albedo)
            rgb.Put(uint8_t(t >= 0 ? std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f : 0));
        rgb.Put(uint8_t(t >= 0 ? 255 : 0));
        // The index of the quad that covers the texel, or all bits set where none does.
        ecm.Put(t >= 0 ? uint32_t(points[size_t(t)].quad) : 0xFFFFFFFFu);
    }

    // Stops at the first file that fails, with its path in error; files already written stay in
    // the folder.
    return WriteFile(folder, fileHash, "rsc.neo", rsc, error) && WriteFile(folder, fileHash, "iws.neo", iws, error) &&
           WriteFile(folder, fileHash, "vis", vis, error) && WriteFile(folder, fileHash, "caw", caw, error) &&
           WriteFile(folder, fileHash, "rgb", rgb, error) && WriteFile(folder, fileHash, "ecm", ecm, error);
}

bool WriteProbeSet(const ProbeSetDesc& probeSet, const SystemDesc& system, const SystemResult& systemResult,
                   const std::string& folder, WrittenProbeSet& written, std::string& error)
{
    // Positions are a flat list of three floats per probe.
    const size_t count = probeSet.positions.size() / 3;
    std::vector<uint32_t> starts{0};
    Bytes entries;
    uint32_t entryCount = 0;
    std::vector<float> environmentVisibility;
    for (size_t p = 0; p < count; ++p)
    {
        const Vec3 probe = V(&probeSet.positions[3 * p]);
        for (size_t j = 0; j < systemResult.points.size(); ++j)
        {
            const Point& point = systemResult.points[j];
            const Vec3 d = point.position - probe;
            const double r2 = Dot(d, d);
            if (r2 <= 0)
                continue;
            const Vec3 dir = d * (1.0 / std::sqrt(r2));
            const double cosJ = -Dot(point.normal, dir);
            // A probe has no surface, so only the point's facing counts, and only the point's end
            // is lifted.
            if (cosJ <= 0 || Blocked(system.quads, probe, Lift(point), false))
                continue;
            entries.Put(uint32_t(j));
            // The solid angle of the texel seen from the probe, capped at half a sphere. An area
            // of 1 facing the probe gives 0.25 at distance 2; at distance 0.1 it would be 100 and
            // is held at 6.283.
            entries.Put(float(std::min(point.area * cosJ / r2, 2.0 * kPi)));
            for (double c : {dir.x, dir.y, dir.z})
                entries.Put(float(c));
            ++entryCount;
        }
        // One start per probe after the leading zero, as with the form factors, so a probe that
        // sees no point has an empty range.
        starts.push_back(entryCount);
        int open = 0;
        for (const Vec3& dir : SphereDirections(kSphereSamples))
            open += Blocked(system.quads, probe, probe + dir, true) ? 0 : 1;
        environmentVisibility.push_back(float(open) / kSphereSamples);
    }

    Bytes rpc;
    rpc.Put(0x31435052u);
    rpc.Put(kSolverType);
    rpc.PutHash(HashOfText("probeset:" + probeSet.name));
    rpc.Put(uint32_t(count));
    // Links the set to its system; the point indices in the entries mean something only together
    // with that system's files.
    rpc.PutHash(systemResult.input);
    rpc.Put(entryCount);
    for (uint32_t s : starts)
        rpc.Put(s);
    rpc.PutBytes(entries.Data());
    for (float f : environmentVisibility)
        rpc.Put(f);
    rpc.Put(uint32_t(0));
    written.name = probeSet.name;
    written.hash = HashOf(rpc.Data().data(), rpc.Data().size());
    written.probeCount = int(count);

    Bytes pos;
    pos.Put(uint32_t(count));
    for (size_t p = 0; p < count; ++p)
    {
        for (int c = 0; c < 3; ++c)
            pos.Put(probeSet.positions[3 * p + size_t(c)]);
        pos.Put(1.0f);
    }
    return WriteFile(folder, written.hash, "rpc.neo", rpc, error) && WriteFile(folder, written.hash, "pos", pos, error);
}
} // namespace

// Reads one command per line and adds to scene as it goes. On failure the scene keeps what was
// read so far, including the faulty entry, so the caller should not use it after a false return.
bool ParseScene(const std::string& text, SceneDesc& scene, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        // Cuts off the comment; a line with nothing else on it is skipped below but still counts
        // for the line number.
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        bool ok = true;
        if (word == "system")
        {
            SystemDesc system;
            // The sizes must lie between 1 and 4096. The factor limit after them is optional: it
            // is read outside the check, so a line without it is still accepted.
            ok = bool(in >> system.name >> system.width >> system.height >> system.albedo[0] >> system.albedo[1] >>
                      system.albedo[2]) &&
                 system.width > 0 && system.height > 0 && system.width <= 4096 && system.height <= 4096;
            in >> system.maxFormFactorsPerPoint;
            scene.systems.push_back(system);
        }
        else if (word == "quad" && !scene.systems.empty())
        {
            Quad q;
            for (float* f : {q.origin, q.edgeU, q.edgeV})
                ok = ok && bool(in >> f[0] >> f[1] >> f[2]);
            ok = ok && bool(in >> q.uv0[0] >> q.uv0[1] >> q.uv1[0] >> q.uv1[1]);
            // Belongs to the system declared last, so the order of the lines matters.
            scene.systems.back().quads.push_back(q);
        }
        else if (word == "probeset")
        {
            ProbeSetDesc probeSet;
            // The system is kept by name only and looked up when the scene is written, so it may
            // be declared further down.
            ok = bool(in >> probeSet.name >> probeSet.system);
            scene.probeSets.push_back(probeSet);
        }
        else if (word == "probe" && !scene.probeSets.empty())
        {
            float p[3];
            ok = bool(in >> p[0] >> p[1] >> p[2]);
            scene.probeSets.back().positions.insert(scene.probeSets.back().positions.end(), p, p + 3);
        }
        else
            ok = false;
        // Also reached for an unknown word, a quad before the first system and a probe before the
        // first probe set.
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Writes all systems before any probe set and collects names and hashes in written and the
// manifest. It stops at the first error, with the entries finished until then left in written.
bool WriteScene(const SceneDesc& scene, const std::string& folder, WrittenScene& written, std::string& error)
{
    std::map<std::string, std::pair<const SystemDesc*, SystemResult>> results;
    std::ostringstream manifest;
    for (const SystemDesc& system : scene.systems)
    {
        SystemResult result;
        if (!WriteSystem(system, folder, result, error))
            return false;
        WrittenSystem w;
        w.name = system.name;
        w.inputSystemHash = result.input;
        w.radiositySystemHash = result.radiosity;
        w.width = system.width;
        w.height = system.height;
        w.pointCount = int(result.points.size());
        written.systems.push_back(w);
        manifest << "system " << w.name << ' ' << Hash128ToString(w.inputSystemHash).c_str() << ' '
                 << Hash128ToString(w.radiositySystemHash).c_str() << ' ' << w.width << ' ' << w.height << ' '
                 << w.pointCount << '\n';
        // Points into scene, which outlives the map. The points are moved, so this comes after the
        // last use of result; a later system of the same name replaces the earlier one for the
        // lookup.
        results[system.name] = {&system, std::move(result)};
    }
    for (const ProbeSetDesc& probeSet : scene.probeSets)
    {
        auto it = results.find(probeSet.system);
        if (it == results.end())
        {
            error = "probe set " + probeSet.name + " names no system " + probeSet.system;
            return false;
        }
        WrittenProbeSet w;
        if (!WriteProbeSet(probeSet, *it->second.first, it->second.second, folder, w, error))
            return false;
        written.probeSets.push_back(w);
        manifest << "probeset " << w.name << ' ' << Hash128ToString(w.hash).c_str() << ' ' << w.probeCount << '\n';
    }
    // Written last, so a failure in any system or probe set returns before this run's manifest is
    // made.
    std::ofstream out(std::filesystem::path(folder) / "gi_manifest.txt");
    out << manifest.str();
    if (!out)
    {
        error = "cannot write the manifest in " + folder;
        return false;
    }
    return true;
}
} // namespace GIPrecompute
