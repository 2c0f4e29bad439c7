#pragma once
// Intrusive doubly linked list. A node belongs to at most one list at a time;
// inserting a node unlinks it from the list that holds it. Not thread-safe.

template<class T>
class List;

class ListElement
{
public:
    ListElement() : m_Prev(nullptr), m_Next(nullptr) {}
    ~ListElement() { RemoveFromList(); }
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

    // Links this node between prev and next, leaving any list first. A
    // neighbour that is this node itself means it already stands there:
    // unlinking first would leave it pointing at itself.
    void InsertBetween(ListElement* prev, ListElement* next)
    {
        if (prev == this || next == this)
            return;
        RemoveFromList();
        m_Prev = prev;
        m_Next = next;
        prev->m_Next = this;
        next->m_Prev = this;
    }

private:
    template<class T>
    friend class List;
    ListElement* m_Prev;
    ListElement* m_Next;
};

// A node pointing at its owner.
template<class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

template<class T>
class List
{
public:
    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    // Leaves the nodes unlinked.
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    T* front() const { return empty() ? nullptr : static_cast<T*>(m_Root.m_Next); }
    void push_back(T& node) { node.InsertBetween(m_Root.m_Prev, &m_Root); }
    void push_front(T& node) { node.InsertBetween(&m_Root, m_Root.m_Next); }
    void clear()
    {
        while (!empty())
            m_Root.m_Next->RemoveFromList();
    }
    // Moves every node of `other` to the end of this list, in order.
    void append(List& other)
    {
        if (other.empty())
            return;
        ListElement* first = other.m_Root.m_Next;
        ListElement* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
    }
    int size() const
    {
        int count = 0;
        for (const ListElement* it = m_Root.m_Next; it != &m_Root; it = it->m_Next)
            ++count;
        return count;
    }

    class iterator
    {
    public:
        explicit iterator(ListElement* at) : m_At(at) {}
        T& operator*() const { return *static_cast<T*>(m_At); }
        T* operator->() const { return static_cast<T*>(m_At); }
        iterator& operator++()
        {
            m_At = m_At->GetNext();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const iterator& other) const { return m_At != other.m_At; }

    private:
        ListElement* m_At;
    };
    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }

private:
    ListElement m_Root;
};

// A walk that survives the visited code changing the list: the nodes are
// moved to a private list first, and each one goes back to the end of the
// owner's list as it is reached. A node unlinked during the walk is not
// reached; one linked during the walk is first reached by the next walk.
template<class T>
class SafeIterator
{
public:
    explicit SafeIterator(List<T>& list) : m_Owner(list) { m_Pending.append(list); }
    SafeIterator(const SafeIterator&) = delete;
    SafeIterator& operator=(const SafeIterator&) = delete;
    // Leaves the unvisited nodes in the owner's list.
    ~SafeIterator() { m_Owner.append(m_Pending); }

    // The next node, null when the walk is over.
    T* Next()
    {
        T* node = m_Pending.front();
        if (node != nullptr)
            m_Owner.push_back(*node);
        return node;
    }

private:
    List<T>& m_Owner;
    List<T> m_Pending;
};
