#pragma once
// The physics kit's base: scalar types, small math, the allocator and error
// sinks and the foundation that holds them. The kit is a stand-in over
// Bullet; nothing outside this folder sees Bullet.

#include <cmath>
#include <cstddef>
#include <cstdint>

#define PX_PHYSICS_VERSION 0x03030300u

namespace physx
{
typedef float PxReal;
typedef int32_t PxI32;
typedef uint32_t PxU32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef uint64_t PxU64;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
    explicit PxVec3(PxReal a) : x(a), y(a), z(a) {}
    PxVec3 operator+(const PxVec3& v) const { return PxVec3(x + v.x, y + v.y, z + v.z); }
    PxVec3 operator-(const PxVec3& v) const { return PxVec3(x - v.x, y - v.y, z - v.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(PxReal s) const { return PxVec3(x * s, y * s, z * s); }
    PxVec3& operator+=(const PxVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    bool operator==(const PxVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    PxReal dot(const PxVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    PxVec3 cross(const PxVec3& v) const { return PxVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    PxReal magnitude() const { return std::sqrt(dot(*this)); }
    PxReal magnitudeSquared() const { return dot(*this); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
};

// x, y, z, w; the default is the identity.
struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
            w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxReal magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    explicit PxTransform(const PxQuat& rotation) : q(rotation) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxTransform operator*(const PxTransform& t) const { return PxTransform(q.rotate(t.p) + p, q * t.q); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
    PxBounds3() = default;
    PxBounds3(const PxVec3& mn, const PxVec3& mx) : minimum(mn), maximum(mx) {}
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
};

// Memory of the kit. Called from the kit's worker threads as well.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    // 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

namespace PxErrorCode
{
enum Enum
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1
};
}

// Messages of the kit; codes outside the foundation's error level are not passed.
class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxFoundation
{
public:
    void setErrorLevel(PxErrorCode::Enum mask) { m_ErrorLevel = (PxU32)mask; }
    PxErrorCode::Enum getErrorLevel() const { return (PxErrorCode::Enum)m_ErrorLevel; }
    PxErrorCallback& getErrorCallback() const { return *m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() const { return *m_Allocator; }
    // Passes the message to the error sink when its code is in the error level.
    void error(PxErrorCode::Enum code, const char* file, int line, const char* format, ...);
    void release();

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(&allocator), m_Errors(&errors) {}
    PxAllocatorCallback* m_Allocator;
    PxErrorCallback* m_Errors;
    PxU32 m_ErrorLevel = (PxU32)PxErrorCode::eMASK_ALL;
};

// One foundation per process: none for a wrong version word or while one exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);
PxFoundation* PxGetFoundation();
} // namespace physx
