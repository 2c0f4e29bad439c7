#pragma once
// One vertex declaration per vertex channel layout, created on demand by the
// back end and found again without a lock once committed. Lookups from
// several threads; creation is serialised by the cache's mutex. The owner
// commits at a point where no lookup runs (the device's CommitVertexDecls).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstring>
#include <map>

enum { kShaderChannelCount = 14 };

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

    bool operator<(const VertexChannelsInfo& o) const { return memcmp(channels, o.channels, sizeof(channels)) < 0; }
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
