/*
 * Checks the object model under the Metal tests: reference counts, autorelease pools, lookup of
 * classes by name, and selectors that can be taken away and added while running. Live objects are
 * counted against a starting value, so objects from elsewhere do not disturb the result. The
 * selector test changes classes that other tests share, so it calls resetSelectors after each
 * group of removals, and the order of those calls matters.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
TEST(MTLObject, AutoreleasedObjectsLiveUntilTheirPoolIsPopped)
{
    const int64_t before = LiveObjectCount();
    MTLTextureDescriptor* kept;
    {
        MTLAutoreleasePool outer;
        // New gives one reference, which Autorelease hands to the outer pool; Retain adds the
        // test's own. The count is therefore 2 inside the outer scope and 1 once that pool is
        // popped.
        kept = Retain(Autorelease(MTLTextureDescriptor::New()));
        {
            MTLAutoreleasePool inner;
            Autorelease(MTLSamplerDescriptor::New());
            // Two more than at the start: the texture descriptor in the outer pool and the sampler
            // descriptor in the inner one. Popping the inner pool takes only the sampler
            // descriptor.
            EXPECT_EQ(before + 2, LiveObjectCount());
        }
        EXPECT_EQ(before + 1, LiveObjectCount());
        EXPECT_EQ(2u, kept->retainCount());
    }
    EXPECT_EQ(1u, kept->retainCount());
    kept->release();
    EXPECT_EQ(before, LiveObjectCount());
}

TEST(MTLObject, TheBundleNamesEveryDescriptorClassTheDeviceLooksUp)
{
    const char* names[] = {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
        "MTLComputePipelineDescriptor", "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor",
        "MTLRenderPassAttachmentDescriptor", "MTLRenderPassColorAttachmentDescriptor",
        "MTLRenderPassDepthAttachmentDescriptor", "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor",
        "MTLVertexDescriptor", "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor",
        "MTLTextureDescriptor", "MTLCompileOptions"};
    MTLBundle* bundle = MTLBundle::FrameworkBundle();
    for (const char* name : names)
    {
        MTLClass* cls = bundle->classNamed(name);
        ASSERT_NE(nullptr, cls) << name;
        EXPECT_STREQ(name, cls->name());
        if (std::string(name) == "MTLRenderPassAttachmentDescriptor")
            continue; // abstract: only its three kinds are made
        MTLObject* object = cls->newObject();
        ASSERT_NE(nullptr, object) << name;
        // newObject returns a reference the test owns, hence the release on the next line.
        EXPECT_EQ(cls, object->getClass());
        object->release();
    }
    EXPECT_EQ(nullptr, bundle->classNamed("MTLNoSuchDescriptor"));
}

TEST(MTLObject, ShimsAnswerSelectorsAnOlderRuntimeLacks)
{
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    ASSERT_NE(nullptr, device);
    MTLClass* deviceClass = device->getClass();
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(8));

    deviceClass->removeSelector("supportsTextureSampleCount:");
    EXPECT_FALSE(device->respondsToSelector("supportsTextureSampleCount:"));
    EXPECT_TRUE(deviceClass->addMethod("supportsTextureSampleCount:",
        reinterpret_cast<MTLMethodImp>(+[](MTLObject*, uint64_t count) { return count == 1; }), "c24@0:8Q16"));
    EXPECT_TRUE(device->respondsToSelector("supportsTextureSampleCount:"));
    // The shim accepts only a count of 1, the opposite of the built-in answer for 4, so these two
    // results show that the call goes through the added method.
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    EXPECT_FALSE(device->supportsTextureSampleCount(4));
    // Added once; a second add is refused as on the real runtime.
    EXPECT_FALSE(deviceClass->addMethod("supportsTextureSampleCount:", nullptr, ""));
    deviceClass->resetSelectors();
    EXPECT_TRUE(device->supportsTextureSampleCount(4));

    MTLClass* descriptorClass = MTLTextureDescriptor::Class();
    descriptorClass->removeSelector("usage");
    descriptorClass->removeSelector("setUsage:");
    MTLTextureDescriptor* d = MTLTextureDescriptor::New();
    // With the setter gone the call has no visible effect, and the missing getter reads as
    // Unknown.
    d->setUsage(MTLTextureUsageRenderTarget);
    EXPECT_EQ(MTLTextureUsageUnknown, d->usage());
    descriptorClass->addMethod("setUsage:", reinterpret_cast<MTLMethodImp>(+[](MTLObject*, uint64_t) {}), "v24@0:8Q16");
    descriptorClass->addMethod("usage", reinterpret_cast<MTLMethodImp>(+[](const MTLObject*) -> uint64_t { return 0; }),
        "Q16@0:8");
    EXPECT_TRUE(d->respondsToSelector("usage"));
    EXPECT_EQ(MTLTextureUsageUnknown, d->usage());
    descriptorClass->resetSelectors();
    // The value is set afresh, since nothing was stored while the selectors were missing or
    // replaced by the empty shim.
    d->setUsage(MTLTextureUsageRenderTarget);
    EXPECT_EQ(MTLTextureUsageRenderTarget, d->usage());
    d->release();

    EXPECT_TRUE(ProtocolDeclaresSelector("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:"));
    EXPECT_TRUE(ProtocolDeclaresSelector("MTLRenderCommandEncoder", "setDepthClipMode:"));
    // The switch for the path without texture views.
    const char* view = "newTextureViewWithPixelFormat:textureType:levels:slices:";
    EXPECT_TRUE(ProtocolDeclaresSelector("MTLTexture", view));
    MTLBundle::FrameworkBundle()->classNamed("MTLTexture")->removeSelector(view);
    EXPECT_FALSE(ProtocolDeclaresSelector("MTLTexture", view));
    MTLBundle::FrameworkBundle()->classNamed("MTLTexture")->resetSelectors();
    device->release();
}
} // namespace metaltest
