#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
class CountingCache : public VertexDeclarationCache
{
public:
    std::atomic<int> created{ 0 };
    std::atomic<int> destroyed{ 0 };

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override
    {
        ++created;
        return new VertexDeclaration();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        ++destroyed;
        delete declaration;
    }
};

VertexChannelsInfo Layout(uint8_t positionDimension)
{
    VertexChannelsInfo info = {};
    info.channels[0].dimension = positionDimension;
    info.channels[1].offset = 12;
    return info;
}

TEST(VertexDeclarationCache, OneDeclarationPerLayoutBeforeAndAfterCommit)
{
    CountingCache cache;
    VertexDeclaration* a = cache.GetVertexDecl(Layout(3));
    EXPECT_EQ(a, cache.GetVertexDecl(Layout(3)));
    VertexDeclaration* b = cache.GetVertexDecl(Layout(2));
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, cache.GetPendingCount());
    cache.Commit();
    EXPECT_EQ(0u, cache.GetPendingCount());
    EXPECT_EQ(2u, cache.GetCommittedCount());
    EXPECT_EQ(a, cache.GetVertexDecl(Layout(3)));
    EXPECT_EQ(2, cache.created.load());
    cache.Clear();
    EXPECT_EQ(2, cache.destroyed.load());
    EXPECT_EQ(0u, cache.GetCommittedCount());
}

TEST(VertexDeclarationCache, ConcurrentFirstLookupsMakeOneDeclarationPerLayout)
{
    CountingCache cache;
    std::vector<std::thread> threads;
    std::vector<VertexDeclaration*> seen(8 * 4);
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            for (int layout = 0; layout < 4; ++layout)
                seen[t * 4 + layout] = cache.GetVertexDecl(Layout(uint8_t(layout + 1)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4, cache.created.load());
    for (int t = 1; t < 8; ++t)
        for (int layout = 0; layout < 4; ++layout)
            EXPECT_EQ(seen[layout], seen[t * 4 + layout]);
    cache.Clear();
}
} // namespace
