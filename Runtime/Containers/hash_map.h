#pragma once
// Open-addressing hash map: quadratic probing, load at most 2/3, stored hash
// tags compared before keys. An empty map points at one shared static bucket,
// so it costs no memory and answers lookups without allocating.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/hash_functions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>

namespace core
{

// Tags of the shared empty bucket (all empty); large enough for any node alignment.
alignas(64) extern const uint32_t kHashMapEmptyBucket[16];

namespace hash_map_detail
{
// Bucket arrays from this size on are backed by huge pages where the system
// offers them: every page of a table is written when it is made, so they
// cost no memory, and they spare the translation miss that random probes
// into many small pages pay on almost every lookup. The advice is taken back
// before the array is freed, so the heap's later use of the range is left as
// it was.
constexpr size_t kHugePageTableBytes = size_t(4) << 20;
void AdviseHugePages(void* p, size_t bytes, bool on);
} // namespace hash_map_detail

// Elements are std::pair<Key, Value>; the key of a stored pair must not be changed.
template<class Key, class Value, class Hash = core::hash<Key>, class Equal = std::equal_to<Key>>
class hash_map
{
public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<Key, Value> value_type;
    typedef size_t size_type;

    static constexpr uint32_t kEmptyTag = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedTag = 0xFFFFFFFEu;
    static constexpr uint32_t kMinBucketCount = 64;

    // A bucket: the tag (the key's hash with its two low bits cleared) and the pair.
    struct node
    {
        uint32_t tag;
        union
        {
            value_type value;
        };
        node() {}
        ~node() {}
    };
    static_assert(alignof(node) <= 64, "node alignment beyond the shared empty bucket");

    // The largest power of two dividing the node size; probe positions move in these units.
    static constexpr uint32_t kUnit = uint32_t(sizeof(node) & (~sizeof(node) + 1));

    template<bool TConst>
    class iterator_base
    {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef typename hash_map::value_type value_type;
        typedef ptrdiff_t difference_type;
        typedef std::conditional_t<TConst, const value_type*, value_type*> pointer;
        typedef std::conditional_t<TConst, const value_type&, value_type&> reference;
        typedef std::conditional_t<TConst, const node*, node*> node_pointer;

        iterator_base() : m_node(nullptr), m_end(nullptr) {}
        iterator_base(node_pointer n, node_pointer end) : m_node(n), m_end(end) { skip(); }
        template<bool TOther, class = std::enable_if_t<TConst && !TOther>>
        iterator_base(const iterator_base<TOther>& other) : m_node(other.m_node), m_end(other.m_end) {}

        reference operator*() const { return m_node->value; }
        pointer operator->() const { return &m_node->value; }
        iterator_base& operator++()
        {
            ++m_node;
            skip();
            return *this;
        }
        iterator_base operator++(int)
        {
            iterator_base old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator_base& a, const iterator_base& b) { return a.m_node == b.m_node; }
        node_pointer get_node() const { return m_node; }

    private:
        template<bool> friend class iterator_base;
        friend class hash_map;
        void skip()
        {
            while (m_node != m_end && m_node->tag >= kDeletedTag)
                ++m_node;
        }
        node_pointer m_node;
        node_pointer m_end;
    };
    typedef iterator_base<false> iterator;
    typedef iterator_base<true> const_iterator;

    hash_map() : hash_map(kMemHashMap) {}
    explicit hash_map(MemLabelId label, const Hash& hasher = Hash(), const Equal& equal = Equal())
        : m_buckets(empty_bucket()), m_mask(0), m_size(0), m_free(0), m_label(label), m_hash(hasher), m_equal(equal) {}
    hash_map(const hash_map& other) : hash_map(other.m_label, other.m_hash, other.m_equal) { copy_from(other); }
    hash_map(hash_map&& other) noexcept
        : m_buckets(other.m_buckets), m_mask(other.m_mask), m_size(other.m_size), m_free(other.m_free), m_label(other.m_label), m_hash(other.m_hash), m_equal(other.m_equal)
    {
        other.reset_to_empty();
    }
    ~hash_map() { release(); }

    hash_map& operator=(const hash_map& other)
    {
        if (&other != this)
        {
            release();
            reset_to_empty();
            copy_from(other);
        }
        return *this;
    }
    hash_map& operator=(hash_map&& other) noexcept
    {
        if (&other == this)
            return *this;
        if (other.m_label != m_label)
            return *this = static_cast<const hash_map&>(other);
        release();
        m_buckets = other.m_buckets;
        m_mask = other.m_mask;
        m_size = other.m_size;
        m_free = other.m_free;
        other.reset_to_empty();
        return *this;
    }

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_type bucket_count() const { return size_type(m_mask / kUnit) + 1; }
    // How many never-used buckets may still be filled before the table grows.
    size_type free_slots() const { return m_free; }
    MemLabelId get_memory_label() const { return m_label; }
    bool uses_static_bucket() const { return m_buckets == empty_bucket(); }

    iterator begin() { return iterator(m_buckets, buckets_end()); }
    iterator end() { return iterator(buckets_end(), buckets_end()); }
    const_iterator begin() const { return const_iterator(m_buckets, buckets_end()); }
    const_iterator end() const { return const_iterator(buckets_end(), buckets_end()); }

    iterator lookup(const Key& key) { return make_iterator(lookup_node(key, m_hash(key))); }
    const_iterator lookup(const Key& key) const { return make_iterator(lookup_node(key, m_hash(key))); }
    iterator find(const Key& key) { return lookup(key); }
    const_iterator find(const Key& key) const { return lookup(key); }
    size_type count(const Key& key) const { return lookup_node(key, m_hash(key)) ? 1 : 0; }
    bool contains(const Key& key) const { return count(key) != 0; }

    // Inserts a default value when the key is absent.
    Value& operator[](const Key& key)
    {
        uint32_t h = m_hash(key);
        if (node* n = lookup_node(key, h))
            return n->value.second;
        if (m_free == 0)
        {
            // The key may live in this table: build the pair before the buckets move.
            value_type pending(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
            grow();
            return place(h, std::move(pending))->value.second;
        }
        return place(h, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())->value.second;
    }

    // An existing key keeps its value; the bool says whether the pair was inserted.
    std::pair<iterator, bool> insert(const value_type& kv) { return emplace_impl(kv.first, kv); }
    std::pair<iterator, bool> insert(value_type&& kv) { return emplace_impl(kv.first, std::move(kv)); }
    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return emplace_impl(key, key, value); }

    size_type erase(const Key& key)
    {
        node* n = lookup_node(key, m_hash(key));
        if (n == nullptr)
            return 0;
        erase_node(n);
        return 1;
    }
    iterator erase(iterator where)
    {
        erase_node(where.m_node);
        return iterator(where.m_node, buckets_end());
    }

    // Destroys every pair and keeps the buckets.
    void clear()
    {
        if (uses_static_bucket())
            return;
        node* end = buckets_end();
        for (node* n = m_buckets; n != end; ++n)
        {
            if (n->tag < kDeletedTag)
                n->value.~value_type();
            n->tag = kEmptyTag;
        }
        m_size = 0;
        m_free = capacity_of(uint32_t(bucket_count()));
    }

    // Makes room for n pairs without growing again.
    void reserve(size_type n)
    {
        uint32_t count = kMinBucketCount;
        while (capacity_of(count) < n)
            count *= 2;
        if (uses_static_bucket() || count > bucket_count())
            rehash(count);
    }

    void grow() { rehash(uses_static_bucket() ? kMinBucketCount : uint32_t(bucket_count()) * 2); }

private:
    static node* empty_bucket() { return reinterpret_cast<node*>(const_cast<uint32_t*>(kHashMapEmptyBucket)); }
    static uint32_t tag_of(uint32_t h) { return h & ~3u; }
    static uint32_t capacity_of(uint32_t count) { return uint32_t(uint64_t(count) * 2 / 3); }

    node* buckets_end() const { return uses_static_bucket() ? m_buckets : m_buckets + bucket_count(); }
    node* node_at(uint32_t position) const { return m_buckets + position / kUnit; }
    iterator make_iterator(node* n) { return n ? iterator(n, buckets_end()) : end(); }
    const_iterator make_iterator(node* n) const { return n ? const_iterator(n, buckets_end()) : end(); }

    node* lookup_node(const Key& key, uint32_t h) const
    {
        uint32_t tag = tag_of(h);
        uint32_t p = h & m_mask;
        for (uint32_t step = kUnit;; step += kUnit)
        {
            node* n = node_at(p);
            if (n->tag == tag && m_equal(n->value.first, key))
                return n;
            if (n->tag == kEmptyTag)
                return nullptr;
            p = (p + step) & m_mask;
        }
    }

    node* first_free_on_path(uint32_t h) const
    {
        uint32_t p = h & m_mask;
        for (uint32_t step = kUnit;; step += kUnit)
        {
            node* n = node_at(p);
            if (n->tag >= kDeletedTag)
                return n;
            p = (p + step) & m_mask;
        }
    }

    // Constructs the pair in the first free bucket of h's probe path (the key is absent).
    template<class... TArgs>
    node* place(uint32_t h, TArgs&&... args)
    {
        node* n = first_free_on_path(h);
        if (n->tag == kEmptyTag)
            --m_free;
        new (&n->value) value_type(std::forward<TArgs>(args)...);
        n->tag = tag_of(h);
        ++m_size;
        return n;
    }

    template<class... TArgs>
    std::pair<iterator, bool> emplace_impl(const Key& key, TArgs&&... args)
    {
        if (m_free == 0)
        {
            // The arguments may live in this table: build the pair before the buckets move.
            value_type pending(std::forward<TArgs>(args)...);
            grow();
            return probe_and_insert(pending.first, std::move(pending));
        }
        return probe_and_insert(key, std::forward<TArgs>(args)...);
    }

    template<class... TArgs>
    std::pair<iterator, bool> probe_and_insert(const Key& key, TArgs&&... args)
    {
        uint32_t h = m_hash(key);
        uint32_t tag = tag_of(h);
        uint32_t p = h & m_mask;
        node* deleted = nullptr;
        node* n;
        for (uint32_t step = kUnit;; step += kUnit)
        {
            n = node_at(p);
            if (n->tag == tag && m_equal(n->value.first, key))
                return std::make_pair(iterator(n, buckets_end()), false);
            if (n->tag == kEmptyTag)
                break;
            if (n->tag == kDeletedTag && deleted == nullptr)
                deleted = n;
            p = (p + step) & m_mask;
        }
        if (deleted)
            n = deleted;
        else
            --m_free;
        new (&n->value) value_type(std::forward<TArgs>(args)...);
        n->tag = tag;
        ++m_size;
        return std::make_pair(iterator(n, buckets_end()), true);
    }

    void erase_node(node* n)
    {
        n->value.~value_type();
        n->tag = kDeletedTag;
        --m_size;
    }

    static size_t bytes_of(uint32_t count) { return size_t(count) * sizeof(node); }

    void free_buckets(node* buckets, uint32_t count)
    {
        if (bytes_of(count) >= hash_map_detail::kHugePageTableBytes)
            hash_map_detail::AdviseHugePages(buckets, bytes_of(count), false);
        free_alloc_internal(buckets, m_label);
    }

    void rehash(uint32_t count)
    {
        node* fresh = static_cast<node*>(malloc_internal(bytes_of(count), alignof(node), m_label, kAllocateOptionNone, __FILE__, __LINE__));
        if (bytes_of(count) >= hash_map_detail::kHugePageTableBytes)
            hash_map_detail::AdviseHugePages(fresh, bytes_of(count), true);
        // All bytes 0xFF: every tag reads empty (an empty bucket's pair is raw storage).
        static_assert(kEmptyTag == 0xFFFFFFFFu);
        std::memset(static_cast<void*>(fresh), 0xFF, bytes_of(count));
        uint32_t mask = (count - 1) * kUnit;
        node* oldEnd = buckets_end();
        // The moves write at random into the new buckets: fetch the home
        // bucket of a node some way ahead while this one moves (whether that
        // node is live or not: an empty tag names a bucket too, and the test
        // would cost more than the fetch).
        constexpr ptrdiff_t kAhead = 16;
        for (node* n = m_buckets; n != oldEnd; ++n)
        {
            if (oldEnd - n > kAhead)
                __builtin_prefetch(fresh + (n[kAhead].tag & mask) / kUnit, 1);
            if (n->tag >= kDeletedTag)
                continue;
            uint32_t p = n->tag & mask;
            node* target;
            for (uint32_t step = kUnit;; step += kUnit)
            {
                target = fresh + p / kUnit;
                if (target->tag == kEmptyTag)
                    break;
                p = (p + step) & mask;
            }
            new (&target->value) value_type(std::move(n->value));
            target->tag = n->tag;
            n->value.~value_type();
        }
        if (!uses_static_bucket())
            free_buckets(m_buckets, uint32_t(bucket_count()));
        m_buckets = fresh;
        m_mask = mask;
        m_free = capacity_of(count) - m_size;
    }

    void copy_from(const hash_map& other)
    {
        if (other.uses_static_bucket())
            return;
        uint32_t count = uint32_t(other.bucket_count());
        m_buckets = static_cast<node*>(malloc_internal(bytes_of(count), alignof(node), m_label, kAllocateOptionNone, __FILE__, __LINE__));
        if (bytes_of(count) >= hash_map_detail::kHugePageTableBytes)
            hash_map_detail::AdviseHugePages(m_buckets, bytes_of(count), true);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_buckets[i].tag = other.m_buckets[i].tag;
            if (other.m_buckets[i].tag < kDeletedTag)
                new (&m_buckets[i].value) value_type(other.m_buckets[i].value);
        }
        m_mask = other.m_mask;
        m_size = other.m_size;
        m_free = other.m_free;
    }

    void release()
    {
        if (uses_static_bucket())
            return;
        node* end = buckets_end();
        for (node* n = m_buckets; n != end; ++n)
            if (n->tag < kDeletedTag)
                n->value.~value_type();
        free_buckets(m_buckets, uint32_t(bucket_count()));
    }

    void reset_to_empty()
    {
        m_buckets = empty_bucket();
        m_mask = 0;
        m_size = 0;
        m_free = 0;
    }

    node* m_buckets;
    uint32_t m_mask;
    uint32_t m_size;
    uint32_t m_free;
    MemLabelId m_label;
    Hash m_hash;
    Equal m_equal;
};

} // namespace core
