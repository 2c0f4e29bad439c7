/*
 * Counts references, keeps a per-thread autorelease stack, and maps class names to runtime classes
 * with their selector tables. Constructing an MTLClass registers it under its name; the bundle
 * looks names up after forcing the classes it can offer into existence. release() deletes an
 * object at its last reference, while autorelease() leaves that release to a pool pop on the same
 * thread. The registry and each selector table have their own mutex; pool state is thread-local
 * and needs none. Pushes and pops must nest on one thread.
 */
#include "Platform/Metal/MTLObject.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
// Only a statistic: no other data is published through it, so relaxed ordering is enough.
std::atomic<int64_t> g_LiveObjects{0};

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, MTLClass*>& Registry()
{
    static std::map<std::string, MTLClass*> registry;
    return registry;
}

// One flat stack serves all nested pools of the thread; a pool is just a mark into it, so
// t_PoolDepth is what tells an empty pool from no pool.
thread_local std::vector<MTLObject*> t_PoolStack;
thread_local size_t t_PoolDepth = 0;

// Locks are striped by address, so unrelated objects may share one. Holding one object's lock can
// therefore block another thread that wants a different object.
std::recursive_mutex& SyncMutexFor(const void* object)
{
    static std::recursive_mutex stripes[64];
    return stripes[(reinterpret_cast<uintptr_t>(object) >> 4) % 64];
}
} // namespace

void LogOnce(const char* message)
{
    static std::mutex mutex;
    static std::set<std::string> printed;
    std::lock_guard<std::mutex> lock(mutex);
    if (printed.insert(message).second)
        fprintf(stderr, "%s\n", message);
}

struct MTLClass::Table
{
    struct Method
    {
        MTLMethodImp imp;
        std::string types;
    };
    // Guards methods, which may change at run time; builtin is filled in the constructor and only
    // read afterwards.
    mutable std::mutex mutex;
    std::vector<std::string> builtin;
    std::map<std::string, Method> methods;
};

// The registry keeps the bare pointer, so a class must live as long as lookups can happen; the
// ones here are function-local statics. A second class of the same name replaces the first in the
// registry.
MTLClass::MTLClass(const char* name, Factory factory, std::initializer_list<const char*> selectors)
    : m_Name(name), m_Factory(factory), m_Table(new Table)
{
    for (const char* selector : selectors)
        m_Table->builtin.emplace_back(selector);
    resetSelectors();
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[m_Name] = this;
}

MTLObject* MTLClass::newObject() const
{
    return m_Factory ? m_Factory() : nullptr;
}

bool MTLClass::instancesRespondToSelector(const char* selector) const
{
    std::lock_guard<std::mutex> lock(m_Table->mutex);
    return m_Table->methods.count(selector) != 0;
}

// Built-in selectors occupy the table with a null implementation, so adding one fails until
// removeSelector() has dropped it.
bool MTLClass::addMethod(const char* selector, MTLMethodImp imp, const char* types)
{
    std::lock_guard<std::mutex> lock(m_Table->mutex);
    return m_Table->methods.emplace(selector, Table::Method{imp, types ? types : ""}).second;
}

MTLMethodImp MTLClass::methodImplementation(const char* selector) const
{
    std::lock_guard<std::mutex> lock(m_Table->mutex);
    auto it = m_Table->methods.find(selector);
    return it == m_Table->methods.end() ? nullptr : it->second.imp;
}

void MTLClass::removeSelector(const char* selector)
{
    std::lock_guard<std::mutex> lock(m_Table->mutex);
    m_Table->methods.erase(selector);
}

void MTLClass::resetSelectors()
{
    std::lock_guard<std::mutex> lock(m_Table->mutex);
    m_Table->methods.clear();
    for (const std::string& selector : m_Table->builtin)
        m_Table->methods.emplace(selector, Table::Method{nullptr, ""});
}

MTLObject::MTLObject(MTLClass* cls) : m_Class(cls)
{
    g_LiveObjects.fetch_add(1, std::memory_order_relaxed);
}

MTLObject::~MTLObject()
{
    g_LiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

MTLObject* MTLObject::retain()
{
    m_RetainCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void MTLObject::release()
{
    // The release half publishes this thread's writes and the acquire half lets the deleting
    // thread see those of the others. `delete this` requires objects to come from `new`.
    if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

MTLObject* MTLObject::autorelease()
{
    if (t_PoolDepth == 0)
    {
        LogOnce("Metal stand-in: object autoreleased with no pool in place, just leaking");
        return this;
    }
    // The count is unchanged: the pool takes over the caller's reference and gives it up in
    // AutoreleasePoolPop().
    t_PoolStack.push_back(this);
    return this;
}

bool MTLObject::respondsToSelector(const char* selector) const
{
    return m_Class && m_Class->instancesRespondToSelector(selector);
}

void MTLObject::syncEnter()
{
    SyncMutexFor(this).lock();
}

void MTLObject::syncExit()
{
    SyncMutexFor(this).unlock();
}

void* AutoreleasePoolPush()
{
    ++t_PoolDepth;
    // The offset of 1 keeps the token non-null on an empty stack. With 3 objects stacked the token
    // is 4, and popping it gives mark 3, so those 3 stay.
    return reinterpret_cast<void*>(t_PoolStack.size() + 1);
}

void AutoreleasePoolPop(void* token)
{
    const size_t mark = reinterpret_cast<size_t>(token) - 1;
    if (t_PoolDepth == 0)
        return;
    // Releasing may autorelease again (into this pool): drain until empty.
    while (t_PoolStack.size() > mark)
    {
        MTLObject* object = t_PoolStack.back();
        // The entry leaves the stack before its release, because a destructor may autorelease and
        // push onto the same vector.
        t_PoolStack.pop_back();
        object->release();
    }
    // Lowered only after draining, so that objects autoreleased by destructors still find a pool.
    --t_PoolDepth;
}

MTLAutoreleasePool::MTLAutoreleasePool() : m_Mark(reinterpret_cast<size_t>(AutoreleasePoolPush())) {}

MTLAutoreleasePool::~MTLAutoreleasePool()
{
    AutoreleasePoolPop(reinterpret_cast<void*>(m_Mark));
}

static MTLClass* ErrorClass()
{
    // With no factory, newObject() returns null; errors are made through MTLError::New().
    static MTLClass cls("NSError", nullptr, {"localizedDescription", "localizedFailureReason"});
    return &cls;
}

MTLError::MTLError() : MTLObject(ErrorClass()) {}

MTLError* MTLError::New(std::string description, std::string failureReason)
{
    MTLError* error = new MTLError();
    error->m_Description = std::move(description);
    error->m_FailureReason = std::move(failureReason);
    return error;
}

static MTLClass* BundleClass()
{
    static MTLClass cls("NSBundle", nullptr, {"classNamed:"});
    return &cls;
}

MTLBundle::MTLBundle() : MTLObject(BundleClass()) {}

// Every class the bundle can name, made before the first lookup.
static void EnsureClassesRegistered()
{
    // Class constructors lock the registry mutex, so this must not be called with that mutex held.
    MTLDevice::Class();
    MTLTextureDescriptor::Class();
    MTLSamplerDescriptor::Class();
    MTLStencilDescriptor::Class();
    MTLDepthStencilDescriptor::Class();
    MTLRenderPassAttachmentDescriptor::Class();
    MTLRenderPassColorAttachmentDescriptor::Class();
    MTLRenderPassDepthAttachmentDescriptor::Class();
    MTLRenderPassStencilAttachmentDescriptor::Class();
    MTLRenderPassDescriptor::Class();
    MTLVertexAttributeDescriptor::Class();
    MTLVertexBufferLayoutDescriptor::Class();
    MTLVertexDescriptor::Class();
    MTLRenderPipelineColorAttachmentDescriptor::Class();
    MTLRenderPipelineDescriptor::Class();
    MTLComputePipelineDescriptor::Class();
    MTLCompileOptions::Class();
    MTLRenderCommandEncoder::Class();
    MTLParallelRenderCommandEncoder::Class();
    MTLBlitCommandEncoder::Class();
    MTLComputeCommandEncoder::Class();
    MTLDrawable::Class();
    BufferClass();
    TextureClass();
    SamplerStateClass();
    DepthStencilStateClass();
    RenderPipelineStateClass();
    ComputePipelineStateClass();
    LibraryClass();
    FunctionClass();
    CommandQueueClass();
    CommandBufferClass();
    LayerClass();
}

MTLBundle* MTLBundle::FrameworkBundle()
{
    // The static initialiser runs once even with concurrent first callers, and its reference is
    // never released.
    static MTLBundle* bundle = [] {
        EnsureClassesRegistered();
        return new MTLBundle();
    }();
    return bundle;
}

MTLClass* MTLBundle::classNamed(const char* name) const
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

bool ProtocolDeclaresSelector(const char* protocol, const char* selector)
{
    EnsureClassesRegistered();
    MTLClass* cls = MTLBundle::FrameworkBundle()->classNamed(protocol);
    return cls && cls->instancesRespondToSelector(selector);
}

int64_t LiveObjectCount()
{
    // The framework bundle counts too once made, so compare two readings rather than expecting
    // zero.
    return g_LiveObjects.load(std::memory_order_relaxed);
}
} // namespace mtl
