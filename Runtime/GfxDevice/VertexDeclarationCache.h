#pragma once
// One vertex declaration per vertex channel layout, created on demand by the
// back end and found again without a lock once committed. Lookups from
// several threads; creation is serialised by the cache's mutex. The owner
// commits at a point where no lookup runs (the device's CommitVertexDecls).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstring>
#include <map>

enum { kShaderChannelCount = 8 };

// Where one shader channel lives in the vertex streams.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

// A vertex layout: one entry per shader channel; a zero dimension is absent.
struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];

    // The 32 bytes as four little-endian 64-bit words, the last word (UV2,
    // UV3, tangent) compared first.
    bool operator<(const VertexChannelsInfo& o) const
    {
        for (int word = 3; word >= 0; --word)
        {
            uint64_t a, b;
            memcpy(&a, &channels[word * 2], sizeof(a));
            memcpy(&b, &o.channels[word * 2], sizeof(b));
            if (a != b)
                return a < b;
        }
        return false;
    }
    bool operator==(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) == 0; }
};

// The back end's declaration object.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() {}
};

class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache() {}
    virtual VertexDeclaration* GetVertexDecl(const VertexChannelsInfo& info);

    // Moves the pending declarations to the committed map (an entry already
    // committed stays).
    void Commit();
    // Commits, then destroys every declaration.
    void Clear();
    size_t GetCommittedCount() const { return m_Committed.size(); }
    size_t GetPendingCount();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    typedef std::map<VertexChannelsInfo, VertexDeclaration*> Map;
    Map m_Committed;
    Map m_Pending;
    Mutex m_PendingMutex;
};
