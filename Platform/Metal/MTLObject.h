#pragma once
// The object model under every Metal object: reference counts (a new object
// holds one reference for its maker), autorelease pools per thread, runtime
// classes with selector tables that shims may extend, and the framework
// bundle that hands out descriptor classes by name. Any thread; a pool
// belongs to the thread that pushed it.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace mtl
{
class MTLObject;

// A method added to a class at run time; called with the receiver first.
using MTLMethodImp = void*;

// A class of the runtime: its name, its instances' factory and the
// selectors its instances answer. Selectors are the Metal ones
// ("supportsTextureSampleCount:"); a removed selector makes the instances
// behave as an older runtime that lacks the method.
class MTLClass
{
public:
    using Factory = MTLObject* (*)();
    MTLClass(const char* name, Factory factory, std::initializer_list<const char*> selectors);

    const char* name() const { return m_Name.c_str(); }
    // `new`: a fresh instance (one reference, the caller's); null for
    // classes that are not made this way.
    MTLObject* newObject() const;

    bool instancesRespondToSelector(const char* selector) const;
    // class_addMethod: false when the selector is already answered.
    bool addMethod(const char* selector, MTLMethodImp imp, const char* types);
    // The run-time implementation added for the selector; null for the
    // built-in ones and for selectors not answered.
    MTLMethodImp methodImplementation(const char* selector) const;
    // Drops a selector (tests stand for an older runtime with it).
    void removeSelector(const char* selector);
    // Back to the built-in selectors (tests).
    void resetSelectors();

private:
    struct Table;
    std::string m_Name;
    Factory m_Factory;
    Table* m_Table;
};

class MTLObject
{
public:
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    MTLObject* retain();
    void release();
    // The reference moves to the calling thread's innermost pool; without a
    // pool the object is leaked and a warning printed once.
    MTLObject* autorelease();
    uint32_t retainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

    MTLClass* getClass() const { return m_Class; }
    bool respondsToSelector(const char* selector) const;

    // objc_sync_enter / objc_sync_exit: a recursive lock tied to the object.
    void syncEnter();
    void syncExit();

protected:
    explicit MTLObject(MTLClass* cls);
    virtual ~MTLObject();

private:
    std::atomic<uint32_t> m_RetainCount{1};
    MTLClass* m_Class;
};

// Typed forms of retain and autorelease; null passes through.
template<class T> T* Retain(T* object) { return object ? static_cast<T*>(object->retain()) : nullptr; }
template<class T> T* Autorelease(T* object) { return object ? static_cast<T*>(object->autorelease()) : nullptr; }
inline void Release(MTLObject* object) { if (object) object->release(); }
// Replaces a retained reference: the new one is retained, the old released.
template<class T> void Assign(T*& slot, T* object)
{
    Retain(object);
    Release(slot);
    slot = object;
}

// A strong reference for C++ holders (released when replaced or destroyed).
template<class T> class StrongRef
{
public:
    StrongRef() = default;
    // Adopts a reference the caller owns (a `new...` result).
    static StrongRef Adopt(T* object) { StrongRef ref; ref.m_Object = object; return ref; }
    StrongRef(T* object) : m_Object(Retain(object)) {}
    StrongRef(const StrongRef& other) : m_Object(Retain(other.m_Object)) {}
    StrongRef(StrongRef&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    StrongRef& operator=(StrongRef other) { std::swap(m_Object, other.m_Object); return *this; }
    ~StrongRef() { Release(m_Object); }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};

// NSAutoreleasePool: objects autoreleased while it is the innermost pool of
// the thread are released when it is popped.
class MTLAutoreleasePool
{
public:
    MTLAutoreleasePool();
    ~MTLAutoreleasePool();
    MTLAutoreleasePool(const MTLAutoreleasePool&) = delete;
    MTLAutoreleasePool& operator=(const MTLAutoreleasePool&) = delete;

private:
    size_t m_Mark;
};
// The pool as push and pop (objc_autoreleasePoolPush/Pop), for code that
// cannot scope it.
void* AutoreleasePoolPush();
void AutoreleasePoolPop(void* token);

// NSError: what went wrong and why; either text may be empty.
class MTLError : public MTLObject
{
public:
    static MTLError* New(std::string description, std::string failureReason);
    const char* localizedDescription() const { return m_Description.c_str(); }
    const char* localizedFailureReason() const { return m_FailureReason.c_str(); }

private:
    MTLError();
    std::string m_Description;
    std::string m_FailureReason;
};

// NSBundle of the framework: the descriptor classes by their Metal names
// ("MTLRenderPipelineDescriptor", ...).
class MTLBundle : public MTLObject
{
public:
    // The framework bundle; loaded once, lives for the process.
    static MTLBundle* FrameworkBundle();
    // Null for a name the framework does not define.
    MTLClass* classNamed(const char* name) const;

private:
    MTLBundle();
};

// Whether a protocol of the framework declares a selector
// (protocol_getMethodDescription); follows the classes' selector tables, so
// a removed selector is no longer declared.
bool ProtocolDeclaresSelector(const char* protocol, const char* selector);

// Objects alive now (leak checks over many frames).
int64_t LiveObjectCount();
} // namespace mtl
