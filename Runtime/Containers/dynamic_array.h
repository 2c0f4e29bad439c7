/*
 * Keeps elements in one block described by a pointer, a label, a size and a capacity whose top bit
 * marks a view. Slots below the size are treated as live objects and those from there to the
 * capacity as raw memory, so additions construct in place and removals destroy. Appends, inserts
 * and resizes that run out of room go through reserve to reallocate and relocated, which turns a
 * view into an owned copy. Such growth invalidates pointers and iterators into the array.
 */
#pragma once
// The engine's growable array. It carries a memory label, allocates only through
// the memory manager under it, and can view memory it does not own.

#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// 0 grows geometrically; any other value allocates exactly what is asked.
enum ResizePolicy
{
    // Grows to at least twice the capacity, so a run of small resizes reallocates rarely.
    kDoubleOnResize = 0,
    kExactResize = 1,
};

// T: element type; TAlign: alignment of the allocation.
// Elements of types that are not trivially copyable are moved with their move
// constructor on reallocation, never relocated byte-wise.
template<class T, size_t TAlign = alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;
    static constexpr size_t kAlignment = TAlign;

    dynamic_array() : m_data(nullptr), m_label(kMemDynamicArray), m_size(0), m_capacity(0) {}
    explicit dynamic_array(MemLabelId label) : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    // Delegating to the label constructor first gives the resize an empty array to grow from; the
    // exact policy makes the capacity equal count.
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : dynamic_array(label) { resize_initialized(count, value, kExactResize); }
    // count default-constructed elements
    dynamic_array(size_t count, MemLabelId label) : dynamic_array(label) { resize_initialized(count, kExactResize); }
    dynamic_array(std::initializer_list<T> values, MemLabelId label = kMemDynamicArray) : dynamic_array(label) { assign(values.begin(), values.end()); }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { copy_from(other); }
    dynamic_array(const dynamic_array& other, MemLabelId label) : dynamic_array(label) { copy_from(other); }
    // Takes the block together with its label, and a view stays a view. The source ends with no
    // storage, so its destructor frees nothing.
    dynamic_array(dynamic_array&& other) noexcept : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        // Needed because drop_elements would destroy the source of a self-assignment. The array
        // keeps its own label, and its own block if that is large enough.
        if (&other != this)
        {
            drop_elements();
            copy_from(other);
        }
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (&other == this)
            return *this;
        // A block must be freed under the label it was allocated with, and this array keeps its
        // label. Differing labels therefore mean a copy, which leaves the source's elements in
        // place.
        if (other.m_label != m_label)
            return *this = static_cast<const dynamic_array&>(other);
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
        return *this;
    }

    // Storage
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Masks off the view flag: a view of 5 elements has capacity 5, so adding a sixth counts as
    // growth.
    size_t capacity() const { return m_capacity & ~kExternalBit; }
    bool owns_data() const { return (m_capacity & kExternalBit) == 0; }
    MemLabelId get_memory_label() const { return m_label; }
    // Only while empty of storage: the label must match the blocks it frees.
    void set_memory_label(MemLabelId label) { if (m_data == nullptr) m_label = label; }

    // Never shrinks, and does nothing to a view that already spans n elements.
    void reserve(size_t n)
    {
        if (capacity() >= n)
            return;
        reallocate(n);
    }

    // Sets the size to n; new elements of trivial types are left unset.
    void resize_uninitialized(size_t n, ResizePolicy policy = kDoubleOnResize)
    {
        // With no destructors to run, shrinking is only a matter of setting the size.
        static_assert(std::is_trivially_destructible_v<T>, "resize_uninitialized needs a trivial type");
        grow_for_resize(n, policy);
        m_size = n;
    }
    // Default-constructs new elements of non-trivial types; trivial ones are left unset.
    void resize_buffer(size_t n, ResizePolicy policy = kDoubleOnResize)
    {
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>)
        {
            grow_for_resize(n, policy);
            m_size = n;
        }
        else
        {
            resize_initialized(n, policy);
        }
    }
    void resize_initialized(size_t n, ResizePolicy policy = kDoubleOnResize)
    {
        if (n < m_size)
            destroy_range(m_data + n, m_data + m_size);
        else
        {
            grow_for_resize(n, policy);
            // T() value-initializes, so new ints are 0 here, while resize_buffer leaves them
            // unset. When n equals the size the loop does not run.
            for (T* p = m_data + m_size; p != m_data + n; ++p)
                new (p) T();
        }
        m_size = n;
    }
    void resize_initialized(size_t n, const T& value, ResizePolicy policy = kDoubleOnResize)
    {
        if (n < m_size)
            destroy_range(m_data + n, m_data + m_size);
        else if (n > m_size)
        {
            if (n > capacity())
            {
                // value may refer to an element of this array, whose storage growth replaces, so
                // it is copied first. With enough capacity nothing moves and value can be read
                // directly.
                T copy(value);
                grow_for_resize(n, policy);
                std::uninitialized_fill(m_data + m_size, m_data + n, copy);
            }
            else
                std::uninitialized_fill(m_data + m_size, m_data + n, value);
        }
        m_size = n;
    }
    void resize(size_t n) { resize_initialized(n); }
    void resize(size_t n, const T& value) { resize_initialized(n, value); }

    // Frees owned storage; the array is empty with no storage afterwards.
    void clear()
    {
        // release leaves the fields as they were, so they are reset here to keep the block from
        // being freed twice.
        release();
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // Keeps the storage; only the elements go.
    void clear_dealloc_none()
    {
        if (owns_data())
            destroy_range(m_data, m_data + m_size);
        m_size = 0;
    }
    void shrink_to_fit()
    {
        if (!owns_data() || m_size == capacity())
            return;
        // An empty array gives its block back altogether instead of reallocating to zero elements.
        if (m_size == 0)
        {
            clear();
            return;
        }
        reallocate(m_size);
    }

    // Views [first, last) without owning it: never freed, copied out on first growth.
    void assign_external(T* first, T* last)
    {
        clear();
        m_data = first;
        m_size = size_t(last - first);
        // Size and capacity are equal, so the next push_back exceeds the capacity and copies the
        // elements to an owned block. Until then the viewed memory must stay alive.
        m_capacity = m_size | kExternalBit;
    }
    void assign_external(T* first, size_t count) { assign_external(first, first + count); }

    template<class TIter>
    void assign(TIter first, TIter last)
    {
        // The old elements go before the range is read, so the range must not lie in this array.
        drop_elements();
        // Forward iterators can be walked twice, once to count and once to copy, so a single
        // reserve is enough. Single-pass iterators have to be taken one at a time.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<TIter>::iterator_category>)
        {
            size_t n = size_t(std::distance(first, last));
            reserve(n);
            std::uninitialized_copy(first, last, m_data);
            m_size = n;
        }
        else
        {
            for (; first != last; ++first)
                push_back(*first);
        }
    }

    // Elements
    void push_back(const T& value)
    {
        if (m_size + 1 > capacity())
        {
            // Copied before growing, so that a.push_back(a[0]) still works when the old block is
            // freed.
            T copy(value);
            grow();
            new (m_data + m_size) T(std::move(copy));
        }
        else
            new (m_data + m_size) T(value);
        ++m_size;
    }
    void push_back(T&& value)
    {
        if (m_size + 1 > capacity())
        {
            T moved(std::move(value));
            grow();
            new (m_data + m_size) T(std::move(moved));
        }
        else
            new (m_data + m_size) T(std::move(value));
        ++m_size;
    }
    template<class... TArgs>
    T& emplace_back(TArgs&&... args)
    {
        if (m_size + 1 > capacity())
        {
            // Made before growing, since an argument may refer to an element in the old block.
            T made(std::forward<TArgs>(args)...);
            grow();
            new (m_data + m_size) T(std::move(made));
        }
        else
            new (m_data + m_size) T(std::forward<TArgs>(args)...);
        return m_data[m_size++];
    }
    // A slot whose bytes the caller fills; only for trivial types.
    T& emplace_back_uninitialized()
    {
        static_assert(std::is_trivially_destructible_v<T>, "emplace_back_uninitialized needs a trivial type");
        if (m_size + 1 > capacity())
            grow();
        return m_data[m_size++];
    }
    // Needs a nonempty array: the size is unsigned and would wrap from 0. The capacity stays.
    void pop_back()
    {
        --m_size;
        m_data[m_size].~T();
    }

    iterator insert(const_iterator where, size_t count, const T& value)
    {
        // Kept as an index, because make_gap may move the storage and leave where pointing into
        // the old block.
        size_t position = size_t(where - m_data);
        if (count == 0)
            return m_data + position;
        T copy(value);
        make_gap(position, count);
        std::uninitialized_fill(m_data + position, m_data + position + count, copy);
        return m_data + position;
    }
    iterator insert(const_iterator where, const T& value) { return insert(where, 1, value); }
    template<class TIter, class = typename std::iterator_traits<TIter>::iterator_category>
    iterator insert(const_iterator where, TIter first, TIter last)
    {
        size_t position = size_t(where - m_data);
        // The range may lie in this array or be readable only once, so it is gathered in a
        // temporary before the gap shifts anything; its elements are then moved in.
        dynamic_array temp(kMemTempAlloc);
        temp.assign(first, last);
        size_t count = temp.size();
        if (count == 0)
            return m_data + position;
        make_gap(position, count);
        std::uninitialized_move(temp.begin(), temp.end(), m_data + position);
        return m_data + position;
    }

    iterator erase(const_iterator first, const_iterator last)
    {
        T* f = const_cast<T*>(first);
        T* l = const_cast<T*>(last);
        if (f == l)
            return f;
        // Closes the hole by moving the tail down: erasing [1, 3) of 6 elements moves 3, 4 and 5
        // to 1, 2 and 3, then destroys slots 4 and 5. The result points at the element after the
        // erased ones, or at the end.
        T* newEnd = std::move(l, m_data + m_size, f);
        destroy_range(newEnd, m_data + m_size);
        m_size = size_t(newEnd - m_data);
        return f;
    }
    iterator erase(const_iterator where) { return erase(where, where + 1); }
    // Order is not kept: the last element takes the erased one's place.
    iterator erase_swap_back(const_iterator where)
    {
        T* w = const_cast<T*>(where);
        // Skips moving the last element onto itself. The returned position holds an element not
        // yet visited, or is the end, so a loop that erases must not step past it.
        if (w != m_data + m_size - 1)
            *w = std::move(m_data[m_size - 1]);
        pop_back();
        return w;
    }

    void swap(dynamic_array& other)
    {
        // Labels travel with their blocks, so both are still freed under the label they were
        // allocated with. No element is moved.
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    // The index must be below the size; front and back need a nonempty array.
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // Sizes are compared first, because std::equal reads as many elements from b as a has.
    friend bool operator==(const dynamic_array& a, const dynamic_array& b) { return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin()); }

private:
    // Kept inside the capacity field, so whatever reads m_capacity directly must allow for it;
    // capacity() and owns_data() do.
    static constexpr size_t kExternalBit = size_t(1) << 63;
    // The capacity field's low 63 bits hold the count; more elements than
    // that, or than the address space holds, is a size overflow.
    static constexpr size_t kMaxCount = (kExternalBit - 1) / sizeof(T);
    // Stops the product from wrapping to a small size that would allocate too little. For 8-byte
    // elements kMaxCount is 2^60 - 1, and a larger count asks for kSaturatedSize.
    static constexpr size_t bytes_for(size_t n) { return n > kMaxCount ? kSaturatedSize : n * sizeof(T); }
    static constexpr size_t kAllocAlignment = TAlign > alignof(T) ? TAlign : alignof(T);

    void grow()
    {
        // Capacities reached by push_back alone run 0, 1, 2, 4, 8; the special case is there
        // because doubling 0 gives 0.
        size_t cap = capacity();
        reserve(cap == 0 ? 1 : 2 * cap);
    }

    void grow_for_resize(size_t n, ResizePolicy policy)
    {
        size_t cap = capacity();
        // From capacity 10, a resize to 12 reserves 20 and one to 25 reserves 25; under the exact
        // policy 12 reserves 12.
        if (n > cap)
            reserve(policy != kDoubleOnResize || n >= 2 * cap ? n : 2 * cap);
    }

    // Leaves count raw slots at position and already counts them in the size, so the caller must
    // construct all of them at once.
    void make_gap(size_t position, size_t count)
    {
        size_t needed = SaturatingAdd(m_size, count);
        if (needed > capacity())
            reserve(std::max(2 * capacity(), needed));
        // Taken after the reserve, which may have moved the storage.
        T* gap = m_data + position;
        T* oldEnd = m_data + m_size;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memmove(gap + count, gap, size_t(oldEnd - gap) * sizeof(T));
        }
        else
        {
            // Move the tail up from the back, constructing into raw slots past the old end.
            for (T* src = oldEnd; src != gap;)
            {
                --src;
                // With 5 elements and a gap of 2 at position 1, elements 4 and 3 are constructed
                // in raw slots 6 and 5, then 2 and 1 are assigned to live slots 4 and 3. Going
                // from the back keeps a source from being overwritten before it is moved.
                T* dst = src + count;
                if (dst >= oldEnd)
                    new (dst) T(std::move(*src));
                else
                    *dst = std::move(*src);
            }
            // The gap's old slots still hold moved-from objects, which are destroyed because
            // callers construct there. A gap reaching past the old end has raw slots beyond it,
            // hence the min.
            destroy_range(gap, std::min(gap + count, oldEnd));
        }
        m_size += count;
    }

    // A count past kMaxCount never returns from here (the request fails).
    void reallocate(size_t n)
    {
        m_data = relocated(m_data, m_size, m_capacity, n, m_label);
        // A plain count has the view bit clear, so from here on the array owns its block and will
        // free it.
        m_capacity = n;
    }

    // The storage of n elements holding the first size ones; the old storage
    // is freed unless it was a view. Out of line and given plain values, so
    // that the array's fields stay in registers in a loop that fills it.
    [[gnu::noinline]] static T* relocated(T* data, size_t size, size_t capacityField, size_t n, MemLabelId label)
    {
        if (capacityField & kExternalBit)
        {
            T* block = static_cast<T*>(malloc_internal(bytes_for(n), kAllocAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
            // Copied, not moved, because the viewed elements belong to someone else and must stay
            // intact.
            std::uninitialized_copy(data, data + size, block);
            return block;
        }
        if (data == nullptr)
            return static_cast<T*>(malloc_internal(bytes_for(n), kAllocAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // The bytes are the whole value of such types, so the allocator may move the block
            // without constructors or destructors.
            return static_cast<T*>(realloc_internal(data, bytes_for(n), kAllocAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
        }
        else
        {
            T* block = static_cast<T*>(malloc_internal(bytes_for(n), kAllocAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
            // The old elements are still live after being moved from, so they are destroyed before
            // their block is freed.
            std::uninitialized_move(data, data + size, block);
            destroy_range(data, data + size);
            free_alloc_internal(data, label);
            return block;
        }
    }

    // Destroys owned elements, keeping the storage; a view is dropped.
    void drop_elements()
    {
        if (owns_data())
            destroy_range(m_data, m_data + m_size);
        else
        {
            // Forgetting the pointer makes the refill that follows allocate, where it would
            // otherwise write into memory the array does not own.
            m_data = nullptr;
            m_capacity = 0;
        }
        m_size = 0;
    }

    void copy_from(const dynamic_array& other)
    {
        // Callers come with no live elements, so the copy constructs into raw slots. An empty
        // source allocates nothing.
        reserve(other.m_size);
        std::uninitialized_copy(other.m_data, other.m_data + other.m_size, m_data);
        m_size = other.m_size;
    }

    static void destroy_range(T* first, T* last)
    {
        // Compiles to nothing for types with trivial destructors.
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first)
                first->~T();
    }

    void release()
    {
        // A view's elements and memory are left to their owner. The fields are not reset, so
        // callers other than the destructor overwrite them next.
        if (!owns_data())
            return;
        destroy_range(m_data, m_data + m_size);
        if (m_data)
            free_alloc_internal(m_data, m_label);
    }

    T* m_data;
    MemLabelId m_label;
    size_t m_size;
    size_t m_capacity;
};
