/*
 * basic_string is a thin front over the one storage object it holds, which alone knows where the
 * characters lie. Const calls read through data(), while edits go through the storage's
 * mutable_data, resize, append or replace, which copy a view into the string's own storage before
 * writing. Growth that keeps the text passes through reallocate. Text handed in by pointer and
 * length may be part of the string itself, so the storage checks for that before it moves or
 * overwrites anything. The free operators, the label-fixing subclass and the std::hash
 * specialisation build on the public interface.
 */
#pragma once
// The engine's byte string: carries a memory label, keeps short texts inline
// and can view characters it does not own. Holds UTF-8 by convention; nothing
// here interprets the encoding.

#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace core
{

// Three modes told apart by m_data and m_capacity:
//   inline   m_data null, characters and NUL in m_inline, capacity counts as kInlineCapacity;
//   owned    m_data non-null, m_capacity non-zero, block of capacity + 1 characters under m_label;
//   external m_data non-null, m_capacity 0: a view that is never freed; capacity counts as size.
// Both owning modes keep a NUL behind the characters; a view has one only if its text does.
template<class TChar>
class StringStorageDefault
{
public:
    typedef TChar value_type;
    typedef size_t size_type;
    static constexpr size_type kInlineBytes = 16;
    // One place goes to the NUL: 16 bytes hold 15 chars, or 3 characters of a 4-byte wchar_t.
    static constexpr size_type kInlineCapacity = kInlineBytes / sizeof(TChar) - 1;
    static constexpr size_type kHeapAlignment = 16;

    // The zeroed buffer is already a terminated empty string, so data() is usable at once.
    explicit StringStorageDefault(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label) { std::memset(m_inline, 0, sizeof(m_inline)); }
    ~StringStorageDefault() { free_owned(); }
    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    bool is_inline() const { return m_data == nullptr; }
    // m_data is tested first because m_capacity shares its bytes with m_inline: in inline mode it
    // would read characters as a number.
    bool is_external() const { return m_data != nullptr && m_capacity == 0; }
    bool owns_data() const { return !is_external(); }
    size_type size() const { return m_size; }
    size_type capacity() const { return m_data == nullptr ? kInlineCapacity : (m_capacity == 0 ? m_size : m_capacity); }
    MemLabelId get_memory_label() const { return m_label; }
    // Inline text lives in the object itself, so this pointer dies with the object and goes stale
    // when the text moves to a block.
    const TChar* data() const { return m_data ? m_data : m_inline; }
    // Mutable access: a view first becomes an owned copy.
    TChar* mutable_data()
    {
        // Passing the size gives an exact copy: up to kInlineCapacity characters land inline, more
        // in a block of just that capacity.
        if (is_external())
            reallocate(m_size);
        return raw_data();
    }

    // Copying a view yields another view of the same characters, so the copy depends on their
    // lifetime too. Inline and owned text is really copied.
    void assign(const StringStorageDefault& other)
    {
        if (&other == this)
            return;
        if (other.is_external())
            assign_external(other.m_data, other.m_size);
        else
            assign(other.data(), other.m_size);
    }

    // Replaces the text and reuses the present storage when it is large enough. Three cases need
    // care: a view, whose characters must not be written; text that is part of this string; and
    // text too long for the storage. A null text is fine with length 0.
    void assign(const TChar* text, size_type length)
    {
        if (is_external())
        {
            // The viewed characters stay valid, so even a text inside the view can be copied from.
            allocate(length);
        }
        else if (lies_inside(text))
        {
            // Freeing the storage here would destroy the source, so the part slides to the front,
            // with memmove because the two ranges may overlap. With "abcdef", a text at offset 2
            // and length 10, the length is cut to 4 and "cdef" remains.
            TChar* d = raw_data();
            size_type offset = size_type(text - d);
            if (length > m_size - offset)
                length = m_size - offset;
            std::memmove(d, text, length * sizeof(TChar));
            d[length] = 0;
            m_size = length;
            return;
        }
        else if (length > capacity())
        {
            // The old characters are not needed, so the block goes before the new one is requested
            // and nothing is carried over.
            free_owned();
            allocate(length);
        }
        TChar* d = raw_data();
        if (length)
            std::memcpy(d, text, length * sizeof(TChar));
        d[length] = 0;
        m_size = length;
    }

    // Keeps only the pointer. A null text with length 0 gives an empty inline string: m_data is
    // null, and the zero stored in m_capacity clears the start of m_inline.
    void assign_external(const TChar* text, size_type length)
    {
        free_owned();
        m_data = const_cast<TChar*>(text);
        m_capacity = 0;
        m_size = length;
    }

    // Sets up empty storage for n characters; frees nothing and leaves the size alone.
    void allocate(size_type n)
    {
        // A block is made only above kInlineCapacity, here and in reallocate, so an owned block
        // never has capacity 0 and cannot be taken for a view.
        if (n <= kInlineCapacity)
        {
            m_data = nullptr;
            std::memset(m_inline, 0, sizeof(m_inline));
        }
        else
        {
            m_data = static_cast<TChar*>(malloc_internal(block_bytes(n), kHeapAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
            m_capacity = n;
        }
    }

    // Moves the characters to storage for n characters (n is at least the size).
    // Kept out of line: it is the slow path of every growing operation.
    [[gnu::noinline]] void reallocate(size_type n)
    {
        if (m_data == nullptr)
        {
            if (n <= kInlineCapacity)
                return;
            TChar* block = static_cast<TChar*>(malloc_internal(block_bytes(n), kHeapAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
            // Copied before m_capacity is set, since that write overlays the first bytes of
            // m_inline. The extra character is the NUL.
            std::memcpy(block, m_inline, (m_size + 1) * sizeof(TChar));
            m_data = block;
            m_capacity = n;
        }
        else if (m_capacity == 0)
        {
            // A view need not be terminated: copy its characters and write our own NUL.
            const TChar* viewed = m_data;
            // allocate overwrites m_data, which is why the viewed pointer was kept aside.
            allocate(n);
            TChar* d = raw_data();
            std::memcpy(d, viewed, m_size * sizeof(TChar));
            d[m_size] = 0;
        }
        else if (n > kInlineCapacity)
        {
            m_data = static_cast<TChar*>(realloc_internal(m_data, block_bytes(n), kHeapAlignment, m_label, kAllocateOptionNone, __FILE__, __LINE__));
            m_capacity = n;
        }
        else
        {
            // The text returns to the inline buffer. Filling m_inline destroys m_capacity, so the
            // capacity must not be read after the copy.
            TChar* block = m_data;
            std::memcpy(m_inline, block, (m_size + 1) * sizeof(TChar));
            m_data = nullptr;
            free_alloc_internal(block, m_label);
        }
    }

    // Never shrinks. Equality also reallocates, so reserve(size()) turns a view, whose capacity is
    // its size, into an owned copy, while a smaller n leaves it a view.
    void reserve(size_type n)
    {
        if (n >= capacity())
            reallocate(n);
    }

    // Sets the size to n and writes the NUL; new characters are left unset.
    void resize(size_type n, bool grow)
    {
        size_type cap = capacity();
        // With grow the capacity at least doubles, which keeps repeated appends cheap: from 15, a
        // size of 16 gets 30, while 40 gets exactly 40. Without it the storage is made to fit.
        if (n > cap)
            reallocate(grow && n < 2 * cap ? 2 * cap : n);
        else if (is_external())
            reallocate(m_size);
        // By now the storage is the string's own and has room for n characters, so index n is at
        // most the place kept for the NUL.
        raw_data()[n] = 0;
        m_size = n;
    }

    void append(const TChar* text, size_type length)
    {
        if (length == 0)
            return;
        size_type old = m_size;
        // n is at least 1 here and a view's m_capacity is 0, so a view fails the room test below
        // and takes the slow path, where it becomes owned.
        size_type n = SaturatingAdd(old, length);
        // Fast path: an owned block or the inline buffer with room; nothing moves.
        if (m_data != nullptr ? m_capacity >= n : n <= kInlineCapacity)
        {
            // The source may be part of this string: its characters end before index old, so the
            // two ranges do not overlap.
            TChar* d = raw_data();
            std::memcpy(d + old, text, length * sizeof(TChar));
            d[n] = 0;
            m_size = n;
            return;
        }
        append_growing(text, length);
    }

    // Growing may release the block that text points into, so a source inside the string is
    // remembered as an offset and read from its new place. Appending a 12-character inline string
    // to itself: old is 12, offset 0, the resize to 24 gives capacity 30, and the characters are
    // copied from index 0 to index 12.
    [[gnu::noinline]] void append_growing(const TChar* text, size_type length)
    {
        size_type old = m_size;
        bool inside = lies_inside(text);
        size_type offset = inside ? size_type(text - data()) : 0;
        resize(SaturatingAdd(old, length), true);
        TChar* d = raw_data();
        std::memcpy(d + old, inside ? d + offset : text, length * sizeof(TChar));
    }

    void erase(size_type position, size_type count)
    {
        if (position >= m_size)
            return;
        if (count > m_size - position)
            count = m_size - position;
        if (count == 0)
            return;
        // The checks above come first so that a call that removes nothing leaves a view as it is.
        TChar* d = mutable_data();
        std::memmove(d + position, d + position + count, (m_size - position - count) * sizeof(TChar));
        m_size -= count;
        d[m_size] = 0;
    }

    // Also serves as insertion, with count 0. A position past the end is taken as the end, and the
    // count is cut to what follows it. The tail, the text behind the replaced range, moves at most
    // once, and the new text is copied in last.
    void replace(size_type position, size_type count, const TChar* text, size_type length)
    {
        if (position > m_size)
            position = m_size;
        // Makes a view owned before any character moves. A text inside the old view stays
        // readable, because viewed characters are not freed here.
        mutable_data();
        if (count > m_size - position)
            count = m_size - position;

        static constexpr size_type kStackChars = 2000 / sizeof(TChar);
        TChar stackCopy[kStackChars];
        TChar* heapCopy = nullptr;
        // Moving the tail or reallocating could spoil a source that lies in this string, so it is
        // copied aside first: on the stack below kStackChars (2000 for char), else in a temporary
        // block freed at the end.
        if (length && lies_inside(text))
        {
            TChar* aside = stackCopy;
            if (length >= kStackChars)
                aside = heapCopy = static_cast<TChar*>(malloc_internal(length * sizeof(TChar), kHeapAlignment, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
            std::memcpy(aside, text, length * sizeof(TChar));
            text = aside;
        }

        size_type old = m_size;
        size_type tail = old - position - count;
        // When the text shrinks, the tail moves before the resize, whose NUL would otherwise land
        // on characters not yet moved. Replacing 3 characters at 1 of "abcdef" by "X": the tail is
        // 2, "ef" moves from 4 to 2, the size becomes 4 and the result is "aXef".
        if (length < count)
        {
            TChar* d = raw_data();
            std::memmove(d + position + length, d + position + count, tail * sizeof(TChar));
        }
        resize(SaturatingAdd(old - count, length), true);
        TChar* d = raw_data();
        // When the text grows, the tail can move only once the resize has made room. Replacing 1
        // character at 1 of "abcd" by "XYZ": the size becomes 6, "cd" moves from 2 to 4 and the
        // result is "aXYZcd".
        if (count < length)
            std::memmove(d + position + length, d + position + count, tail * sizeof(TChar));
        if (length)
            std::memcpy(d + position, text, length * sizeof(TChar));
        if (heapCopy)
            free_alloc_internal(heapCopy, kMemTempAlloc);
    }

    void swap(StringStorageDefault& other)
    {
        if (&other == this)
            return;
        // Pointers can change hands only when both blocks may be freed under the same label and
        // neither text sits inside its object.
        if (m_label == other.m_label && !is_inline() && !other.is_inline())
        {
            std::swap(m_data, other.m_data);
            std::swap(m_capacity, other.m_capacity);
            std::swap(m_size, other.m_size);
            return;
        }
        // Otherwise the contents travel by assignment and each string keeps its own label. A view
        // still arrives as a view.
        StringStorageDefault temp(kMemTempAlloc);
        temp.assign(*this);
        assign(other);
        other.assign(temp);
    }

    // Takes over other's characters when they can move without copying; other is left empty.
    void steal(StringStorageDefault& other)
    {
        if (&other == this)
            return;
        // Inline text has no block to hand over, and a block made under another label would later
        // be freed under the wrong one, so both are copied. A view owns nothing and moves under
        // any label.
        if (other.is_inline() || (!other.is_external() && other.m_label != m_label))
        {
            assign(other);
            other.clear();
            return;
        }
        free_owned();
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        // Dropping the pointer leaves the block with one owner. Zeroing m_inline afterwards wipes
        // the capacity it overlays and gives other a terminated empty text.
        other.m_data = nullptr;
        std::memset(other.m_inline, 0, sizeof(other.m_inline));
        other.m_size = 0;
    }

    // Gives the block back and returns to inline mode; resize(0) would keep an owned block for
    // reuse.
    void clear()
    {
        free_owned();
        m_data = nullptr;
        std::memset(m_inline, 0, sizeof(m_inline));
        m_size = 0;
    }

    void set_memory_label(MemLabelId label)
    {
        if (label == m_label)
            return;
        if (!is_inline() && !is_external())
        {
            // The block was made under the old label; move it under the new one.
            TChar* old = m_data;
            MemLabelId oldLabel = m_label;
            m_label = label;
            m_data = nullptr;
            // m_capacity still holds the old value, and an owned capacity is above
            // kInlineCapacity, so this makes a block again and does not go inline.
            allocate(m_capacity);
            std::memcpy(raw_data(), old, (m_size + 1) * sizeof(TChar));
            free_alloc_internal(old, oldLabel);
            return;
        }
        // Inline text and views have no allocation, so the label matters only for later blocks.
        m_label = label;
    }

private:
    // Does not look for a view, so write through it only once the storage is known to be inline or
    // owned.
    TChar* raw_data() { return m_data ? m_data : m_inline; }

    // The block of n characters and the NUL; more than max_size() characters
    // is a size overflow, which the request refuses.
    static constexpr size_type kMaxChars = ~size_type(0) / 2 / sizeof(TChar);
    // The limit is tested before the product is formed, so a huge n cannot wrap round to a small
    // request. A capacity of 20 chars asks for 21 bytes.
    static constexpr size_type block_bytes(size_type n) { return n > kMaxChars ? kSaturatedSize : (n + 1) * sizeof(TChar); }

    // The end counts as inside, so a pointer to the NUL is treated as the string's own.
    // std::less_equal also orders unrelated pointers, which the plain operator does not promise.
    bool lies_inside(const TChar* text) const
    {
        const TChar* d = data();
        return std::less_equal<const TChar*>()(d, text) && std::less_equal<const TChar*>()(text, d + m_size);
    }

    // Leaves m_data pointing at the freed block, so a caller other than the destructor has to set
    // a new state straight after.
    void free_owned()
    {
        if (m_data != nullptr && m_capacity != 0)
            free_alloc_internal(m_data, m_label);
    }

    TChar* m_data;
    union
    {
        size_type m_capacity;
        TChar m_inline[kInlineBytes / sizeof(TChar)];
    };
    size_type m_size;
    MemLabelId m_label;
};

template<class TChar, class TStorage = StringStorageDefault<TChar>>
class basic_string
{
public:
    typedef TChar value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef TChar* iterator;
    typedef const TChar* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;
    static constexpr size_type npos = size_type(-1);

    basic_string() : m_storage(kMemString) {}
    explicit basic_string(MemLabelId label) : m_storage(label) {}
    basic_string(const TChar* text) : m_storage(kMemString) { m_storage.assign(text, length_of(text)); }
    basic_string(const TChar* text, MemLabelId label) : m_storage(label) { m_storage.assign(text, length_of(text)); }
    basic_string(const TChar* text, size_type length, MemLabelId label = kMemString) : m_storage(label) { m_storage.assign(text, length); }
    basic_string(size_type count, TChar c, MemLabelId label = kMemString) : m_storage(label) { assign(count, c); }
    // The iterator_category constraint keeps this template out of calls whose arguments are not
    // iterators, such as a count and a character.
    template<class TIter, class = typename std::iterator_traits<TIter>::iterator_category>
    basic_string(TIter first, TIter last, MemLabelId label = kMemString) : m_storage(label) { assign(first, last); }
    explicit basic_string(std::basic_string_view<TChar> view, MemLabelId label = kMemString) : m_storage(label) { m_storage.assign(view.data(), view.size()); }
    // The copy takes the source's label along, and the overload below places it under another. In
    // both, a copied view remains a view.
    basic_string(const basic_string& other) : m_storage(other.get_memory_label()) { m_storage.assign(other.m_storage); }
    basic_string(const basic_string& other, MemLabelId label) : m_storage(label) { m_storage.assign(other.m_storage); }
    // An out-of-range position or count is cut to fit, not refused. The characters are copied even
    // when other is a view, so the part does not depend on the viewed text.
    basic_string(const basic_string& other, size_type position, size_type count = npos, MemLabelId label = kMemString) : m_storage(label)
    {
        if (position > other.size())
            position = other.size();
        if (count > other.size() - position)
            count = other.size() - position;
        m_storage.assign(other.data() + position, count);
    }
    // Both sides have the same label here, so a block moves without a copy. In move assignment the
    // labels can differ, and steal then copies.
    basic_string(basic_string&& other) noexcept : m_storage(other.get_memory_label()) { m_storage.steal(other.m_storage); }

    // A view of characters the string never frees; they must outlive it or its first change.
    static basic_string create_from_external(const TChar* text, MemLabelId label = kMemString) { return create_from_external(text, length_of(text), label); }
    static basic_string create_from_external(const TChar* text, size_type length, MemLabelId label = kMemString)
    {
        basic_string s(label);
        s.m_storage.assign_external(text, length);
        return s;
    }

    basic_string& operator=(const basic_string& other) { m_storage.assign(other.m_storage); return *this; }
    basic_string& operator=(basic_string&& other) noexcept { m_storage.steal(other.m_storage); return *this; }
    basic_string& operator=(const TChar* text) { return assign(text); }
    basic_string& operator=(TChar c) { return assign(&c, 1); }
    basic_string& operator=(std::basic_string_view<TChar> view) { return assign(view.data(), view.size()); }

    basic_string& assign(const basic_string& other) { m_storage.assign(other.m_storage); return *this; }
    basic_string& assign(const basic_string& other, size_type position, size_type count = npos)
    {
        clamp(other.size(), position, count);
        return assign(other.data() + position, count);
    }
    basic_string& assign(const TChar* text) { m_storage.assign(text, length_of(text)); return *this; }
    basic_string& assign(const TChar* text, size_type length) { m_storage.assign(text, length); return *this; }
    basic_string& assign(size_type count, TChar c)
    {
        // A view is dropped first, since resize would copy text that is about to be overwritten.
        if (m_storage.is_external())
            m_storage.clear();
        // Size 0 comes first so that leaving the inline buffer copies only the NUL and not the old
        // text.
        m_storage.resize(0, false);
        m_storage.resize(count, false);
        std::fill_n(m_storage.mutable_data(), count, c);
        return *this;
    }
    template<class TIter, class = typename std::iterator_traits<TIter>::iterator_category>
    basic_string& assign(TIter first, TIter last)
    {
        // Pointers amount to a text and a length, which the storage checks for overlap with
        // itself. Other ranges are gathered in a temporary first, so one that walks this string is
        // read in full before the string changes.
        if constexpr (std::is_pointer_v<TIter>)
        {
            return assign(&*first, size_type(last - first));
        }
        else
        {
            basic_string temp(kMemTempAlloc);
            temp.append(first, last);
            return assign(temp.data(), temp.size());
        }
    }
    basic_string& assign_external(const TChar* text, size_type length) { m_storage.assign_external(text, length); return *this; }

    basic_string& append(const basic_string& other) { m_storage.append(other.data(), other.size()); return *this; }
    basic_string& append(const basic_string& other, size_type position, size_type count = npos)
    {
        clamp(other.size(), position, count);
        m_storage.append(other.data() + position, count);
        return *this;
    }
    basic_string& append(const TChar* text) { m_storage.append(text, length_of(text)); return *this; }
    basic_string& append(const TChar* text, size_type length) { m_storage.append(text, length); return *this; }
    basic_string& append(std::basic_string_view<TChar> view) { m_storage.append(view.data(), view.size()); return *this; }
    // Grows with slack, unlike the range overload below, so repeated calls seldom reallocate.
    basic_string& append(size_type count, TChar c)
    {
        size_type old = size();
        m_storage.resize(SaturatingAdd(old, count), true);
        std::fill_n(m_storage.mutable_data() + old, count, c);
        return *this;
    }
    // Ranges grow exactly, as if added one character at a time.
    template<class TIter, class = typename std::iterator_traits<TIter>::iterator_category>
    basic_string& append(TIter first, TIter last)
    {
        // Forward iterators can be walked twice, once to count and once to copy, so one resize is
        // enough. Input iterators yield their characters once and take the loop below.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<TIter>::iterator_category>)
        {
            size_type old = size();
            size_type count = size_type(std::distance(first, last));
            // Past this point the range has a first character, which &*first needs.
            if (count == 0)
                return *this;
            if constexpr (std::is_pointer_v<TIter>)
            {
                // True when first lies within the text or at its end.
                if (!(std::less<const TChar*>()(&*first, data()) || std::less<const TChar*>()(data() + old, &*first)))
                {
                    // The range is our own text: grow first, then copy from where it now lies.
                    size_type offset = size_type(&*first - data());
                    m_storage.resize(SaturatingAdd(old, count), false);
                    TChar* d = m_storage.mutable_data();
                    std::memmove(d + old, d + offset, count * sizeof(TChar));
                    return *this;
                }
            }
            m_storage.resize(SaturatingAdd(old, count), false);
            std::copy(first, last, m_storage.mutable_data() + old);
        }
        else
        {
            for (; first != last; ++first)
            {
                // Read before the resize, which may move the storage that the iterator reads from.
                const TChar c = *first;
                size_type n = size();
                m_storage.resize(SaturatingAdd(n, 1), false);
                m_storage.mutable_data()[n] = c;
            }
        }
        return *this;
    }
    // c is the function's own copy, so s.push_back(s[0]) is not disturbed when the storage moves.
    void push_back(TChar c) { m_storage.append(&c, 1); }
    // An empty string is left alone, because size() - 1 would wrap to npos.
    void pop_back() { if (!empty()) m_storage.resize(size() - 1, false); }

    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(const TChar* text) { return append(text); }
    basic_string& operator+=(TChar c) { push_back(c); return *this; }
    basic_string& operator+=(std::basic_string_view<TChar> view) { return append(view); }

    basic_string& insert(size_type position, const TChar* text, size_type length) { m_storage.replace(position, 0, text, length); return *this; }
    basic_string& insert(size_type position, const TChar* text) { return insert(position, text, length_of(text)); }
    basic_string& insert(size_type position, const basic_string& other) { return insert(position, other.data(), other.size()); }
    // The run is built under the temporary label and inserted in one piece, so the tail moves once
    // and not for each character.
    basic_string& insert(size_type position, size_type count, TChar c) { basic_string fill(count, c, kMemTempAlloc); return insert(position, fill.data(), count); }
    iterator insert(const_iterator where, TChar c)
    {
        size_type position = size_type(where - data());
        insert(position, &c, 1);
        return begin() + position;
    }

    // The defaults empty the string but, unlike clear, keep an owned block.
    basic_string& erase(size_type position = 0, size_type count = npos) { m_storage.erase(position, count); return *this; }
    iterator erase(const_iterator where)
    {
        size_type position = size_type(where - data());
        m_storage.erase(position, 1);
        return begin() + position;
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        size_type position = size_type(first - data());
        m_storage.erase(position, size_type(last - first));
        return begin() + position;
    }

    basic_string& replace(size_type position, size_type count, const TChar* text, size_type length) { m_storage.replace(position, count, text, length); return *this; }
    basic_string& replace(size_type position, size_type count, const TChar* text) { return replace(position, count, text, length_of(text)); }
    basic_string& replace(size_type position, size_type count, const basic_string& other) { return replace(position, count, other.data(), other.size()); }

    void swap(basic_string& other) { m_storage.swap(other.m_storage); }
    void clear() { m_storage.clear(); }
    void reserve(size_type n) { m_storage.reserve(n); }
    void resize(size_type n) { resize(n, TChar()); }
    // The storage leaves new characters unset, so they are filled here. A smaller n only cuts the
    // text.
    void resize(size_type n, TChar fill)
    {
        size_type old = size();
        m_storage.resize(n, false);
        if (n > old)
            std::fill_n(m_storage.mutable_data() + old, n - old, fill);
    }
    // Sets the size without touching new characters (they are unset).
    void resize_uninitialized(size_type n, bool grow = false) { m_storage.resize(n, grow); }

    size_type size() const { return m_storage.size(); }
    size_type length() const { return m_storage.size(); }
    bool empty() const { return m_storage.size() == 0; }
    size_type capacity() const { return m_storage.capacity(); }
    // The same bound as the storage's kMaxChars, the largest n for which block_bytes gives a real
    // size.
    size_type max_size() const { return npos / 2 / sizeof(TChar); }
    MemLabelId get_memory_label() const { return m_storage.get_memory_label(); }
    void set_memory_label(MemLabelId label) { m_storage.set_memory_label(label); }
    bool owns_data() const { return m_storage.owns_data(); }
    bool is_external() const { return m_storage.is_external(); }
    bool is_inline() const { return m_storage.is_inline(); }

    // A view's text is terminated only when the viewed characters are.
    const TChar* c_str() const { return m_storage.data(); }
    const TChar* data() const { return m_storage.data(); }
    // On a non-const string even a read through this overload turns a view into a copy; c_str() or
    // a const reference keeps the view.
    TChar* data() { return m_storage.mutable_data(); }

    // Mutable access turns a view into an owned copy first.
    iterator begin() { return m_storage.mutable_data(); }
    // begin() and end() may be called in either order: the first call converts a view, and the
    // second finds the owned copy.
    iterator end() { return m_storage.mutable_data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return data(); }
    const_iterator cend() const { return data() + size(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    TChar& operator[](size_type i) { return m_storage.mutable_data()[i]; }
    const TChar& operator[](size_type i) const { return data()[i]; }
    TChar& front() { return (*this)[0]; }
    const TChar& front() const { return data()[0]; }
    // Needs a non-empty string, since at size 0 the index wraps.
    TChar& back() { return (*this)[size() - 1]; }
    const TChar& back() const { return data()[size() - 1]; }

    // Valid only until the string changes or dies; for inline text it points into the object.
    operator std::basic_string_view<TChar>() const { return std::basic_string_view<TChar>(data(), size()); }

    // Passes this string's label on, where the constructor would default to kMemString.
    basic_string substr(size_type position = 0, size_type count = npos) const { return basic_string(*this, position, count, get_memory_label()); }

    // Byte-wise as unsigned values: the first difference, else the size difference.
    int compare(const TChar* text, size_type length) const
    {
        // Unsigned values put bytes above 127 after ASCII: 0xC3 counts as 195 and sorts after 'z'
        // (122), where a signed char would make it -61.
        typedef std::make_unsigned_t<TChar> UChar;
        const TChar* d = data();
        size_type n = size() < length ? size() : length;
        for (size_type i = 0; i < n; ++i)
        {
            if (d[i] != text[i])
                return int(UChar(d[i])) - int(UChar(text[i]));
        }
        // One text is a prefix of the other here: "ab" against "abc" gives 2 - 3 = -1.
        return int32_t(int64_t(size()) - int64_t(length));
    }
    int compare(const basic_string& other) const { return compare(other.data(), other.size()); }
    int compare(const TChar* text) const { return compare(text, length_of(text)); }
    int compare(size_type position, size_type count, const basic_string& other) const
    {
        clamp(size(), position, count);
        // The temporary view lets the part be compared without copying it.
        return basic_string::create_from_external(data() + position, count).compare(other);
    }

    size_type find(const TChar* text, size_type position, size_type length) const
    {
        size_type n = size();
        // The first test keeps n - position from wrapping, and subtracting avoids a sum that could
        // overflow. A position equal to the size is allowed, and an empty text is found there.
        if (position > n || length > n - position)
            return npos;
        if (length == 0)
            return position;
        const TChar* d = data();
        const TChar first = text[0];
        // last is the final start at which the text still fits. For "na" in "banana", n is 6 and
        // last is 4: a search from 0 stops at 2, one from 3 at 4.
        for (size_type i = position, last = n - length; i <= last; ++i)
        {
            if (d[i] == first && std::memcmp(d + i + 1, text + 1, (length - 1) * sizeof(TChar)) == 0)
                return i;
        }
        return npos;
    }
    size_type find(const TChar* text, size_type position = 0) const { return find(text, position, length_of(text)); }
    size_type find(const basic_string& other, size_type position = 0) const { return find(other.data(), position, other.size()); }
    size_type find(TChar c, size_type position = 0) const { return find(&c, position, 1); }

    // position is the last start allowed, not where the match must end. In "banana", "na" is found
    // at 4 by default and at 2 when position is 3. An empty text matches at once, at the smaller
    // of position and the size.
    size_type rfind(const TChar* text, size_type position, size_type length) const
    {
        size_type n = size();
        if (length > n)
            return npos;
        size_type i = n - length;
        if (position < i)
            i = position;
        const TChar* d = data();
        for (;; --i)
        {
            if (std::memcmp(d + i, text, length * sizeof(TChar)) == 0)
                return i;
            // Tested before --i, because the unsigned index would wrap below 0 and the loop has no
            // other bound.
            if (i == 0)
                return npos;
        }
    }
    size_type rfind(const TChar* text, size_type position = npos) const { return rfind(text, position, length_of(text)); }
    size_type rfind(const basic_string& other, size_type position = npos) const { return rfind(other.data(), position, other.size()); }
    size_type rfind(TChar c, size_type position = npos) const { return rfind(&c, position, 1); }

    // set ends at its NUL and must not be null, so a NUL in the string matches no set. The
    // single-character overload goes through find and can locate one.
    size_type find_first_of(const TChar* set, size_type position = 0) const
    {
        for (size_type i = position, n = size(); i < n; ++i)
            if (in_set(set, data()[i]))
                return i;
        return npos;
    }
    size_type find_first_of(TChar c, size_type position = 0) const { return find(c, position); }
    size_type find_last_of(const TChar* set, size_type position = npos) const
    {
        // The empty test keeps size() - 1 from wrapping below, and an empty set can match nothing.
        if (empty() || set[0] == 0)
            return npos;
        for (size_type i = position < size() - 1 ? position : size() - 1;; --i)
        {
            if (in_set(set, data()[i]))
                return i;
            if (i == 0)
                return npos;
        }
    }
    size_type find_last_of(TChar c, size_type position = npos) const
    {
        const TChar set[2] = {c, 0};
        // A NUL placed in set would read as its end, so that character is searched for with rfind.
        return c == 0 ? rfind(c, position) : find_last_of(set, position);
    }
    // With an empty set the character at position qualifies at once. A NUL in the text always
    // qualifies, because a set cannot contain it.
    size_type find_first_not_of(const TChar* set, size_type position = 0) const
    {
        for (size_type i = position, n = size(); i < n; ++i)
            if (!in_set(set, data()[i]))
                return i;
        return npos;
    }
    size_type find_last_not_of(const TChar* set, size_type position = npos) const
    {
        if (empty())
            return npos;
        // Starts at position or at the last character, whichever is smaller. For "ab" followed by
        // two spaces and a set of one space, it starts at 3 and returns 1, so the trimmed length
        // is one more than the result.
        for (size_type i = position < size() - 1 ? position : size() - 1;; --i)
        {
            if (!in_set(set, data()[i]))
                return i;
            if (i == 0)
                return npos;
        }
    }

    bool starts_with(std::basic_string_view<TChar> prefix) const { return std::basic_string_view<TChar>(*this).starts_with(prefix); }
    bool ends_with(std::basic_string_view<TChar> suffix) const { return std::basic_string_view<TChar>(*this).ends_with(suffix); }

    const TStorage& get_storage() const { return m_storage; }

private:
    // Null counts as an empty text, which lets the overloads that measure their argument here
    // accept it.
    static size_type length_of(const TChar* text)
    {
        if (text == nullptr)
            return 0;
        return std::char_traits<TChar>::length(text);
    }
    // position is cut first, or size - position could wrap. With size 5, position 3 and count npos
    // become 3 and 2, and position 9 becomes 5 with count 0.
    static void clamp(size_type size, size_type& position, size_type& count)
    {
        if (position > size)
            position = size;
        if (count > size - position)
            count = size - position;
    }
    static bool in_set(const TChar* set, TChar c)
    {
        for (; *set; ++set)
            if (*set == c)
                return true;
        return false;
    }

    TStorage m_storage;
};

// Equal sizes are required first, so memcmp stays within both texts. Label and storage mode play
// no part.
template<class T, class S> inline bool operator==(const basic_string<T, S>& a, const basic_string<T, S>& b) { return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0; }
// b goes through a string_view and must not be null, unlike in compare, where null counts as
// empty.
template<class T, class S> inline bool operator==(const basic_string<T, S>& a, const T* b) { return std::basic_string_view<T>(a) == std::basic_string_view<T>(b); }
template<class T, class S> inline bool operator==(const basic_string<T, S>& a, std::basic_string_view<T> b) { return std::basic_string_view<T>(a) == b; }
// The language derives <, <=, > and >= from this, while equality uses the operators above.
template<class T, class S> inline auto operator<=>(const basic_string<T, S>& a, const basic_string<T, S>& b) { return a.compare(b) <=> 0; }
template<class T, class S> inline auto operator<=>(const basic_string<T, S>& a, const T* b) { return a.compare(b) <=> 0; }

template<class T, class S> inline basic_string<T, S> operator+(const basic_string<T, S>& a, const basic_string<T, S>& b)
{
    basic_string<T, S> r(a.get_memory_label());
    // Makes room for both texts at once, so neither append has to reallocate.
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}
// When a is a view and b is empty, append returns early and the result is still a view of the same
// characters.
template<class T, class S> inline basic_string<T, S> operator+(const basic_string<T, S>& a, const T* b) { basic_string<T, S> r(a); r.append(b); return r; }
template<class T, class S> inline basic_string<T, S> operator+(const basic_string<T, S>& a, T b) { basic_string<T, S> r(a); r.push_back(b); return r; }
template<class T, class S> inline basic_string<T, S> operator+(const T* a, const basic_string<T, S>& b)
{
    basic_string<T, S> r(a, b.get_memory_label());
    r.append(b);
    return r;
}
// Reuses the left operand's storage, so in a chain of additions the first temporary takes the
// later texts. The result then steals from it and leaves it empty.
template<class T, class S> inline basic_string<T, S> operator+(basic_string<T, S>&& a, const basic_string<T, S>& b) { a.append(b); return std::move(a); }
template<class T, class S> inline basic_string<T, S> operator+(basic_string<T, S>&& a, const T* b) { a.append(b); return std::move(a); }

typedef basic_string<char> string;
typedef basic_string<wchar_t> wstring;

// A string whose label is fixed by its template argument (kMemTempAllocId for temporary text).
template<int TLabel, class TChar = char>
class string_with_label : public basic_string<TChar>
{
    typedef basic_string<TChar> Base;
public:
    static constexpr MemLabelId kLabel{TLabel};
    string_with_label() : Base(kLabel) {}
    string_with_label(const TChar* text) : Base(text, kLabel) {}
    string_with_label(const TChar* text, size_t length) : Base(text, length, kLabel) {}
    string_with_label(const Base& other) : Base(other, kLabel) {}
    // The copy goes under kLabel and not under the source's label. Declaring it also leaves the
    // class without implicit move operations, so moving such a string takes the copying path.
    string_with_label(const string_with_label& other) : Base(other, kLabel) {}
    explicit string_with_label(std::basic_string_view<TChar> view) : Base(view, kLabel) {}
    template<class TIter, class = typename std::iterator_traits<TIter>::iterator_category>
    string_with_label(TIter first, TIter last) : Base(first, last, kLabel) {}
    string_with_label& operator=(const Base& other) { Base::assign(other); return *this; }
    string_with_label& operator=(const string_with_label& other) { Base::assign(other); return *this; }
    string_with_label& operator=(const TChar* text) { Base::assign(text); return *this; }
};

typedef string_with_label<kMemTempAllocId> temp_string;

// Code that includes this header relies on the single char instantiation in String.cpp; wstring is
// still instantiated where it is used.
extern template class basic_string<char>;

} // namespace core

template<class T, class S>
struct std::hash<core::basic_string<T, S>>
{
    // Only the characters are hashed, so equal strings hash alike whatever their label or storage
    // mode, and a string_view of the same text gives the same value.
    size_t operator()(const core::basic_string<T, S>& s) const { return std::hash<std::basic_string_view<T>>()(s); }
};
