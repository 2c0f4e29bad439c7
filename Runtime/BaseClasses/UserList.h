#pragma once
// Two-sided links that record which objects use an object, so that the used
// object can notify its users and either side can detach in constant time.
// Each entry knows where its counterpart lies; removal moves the last entry
// into the freed slot. Main thread only.

#include "Runtime/Containers/dynamic_array.h"

class Object;
class UserList;
struct MessageIdentifier;
struct MessageData;

class UserListBase
{
public:
    explicit UserListBase(Object* target) : m_Target(target) {}
    Object* GetTarget() const { return m_Target; }

protected:
    Object* m_Target;
};

// One-way membership, embedded in a user.
class UserListNode : public UserListBase
{
public:
    explicit UserListNode(Object* target) : UserListBase(target) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    bool IsInList() const { return m_List != nullptr; }
    UserList* GetList() const { return m_List; }
    int GetIndex() const { return m_Index; }
    // Removes the node's entry from its list.
    void Clear();

private:
    friend class UserList;
    UserList* m_List = nullptr;
    int m_Index = -1;
};

// Embedded in an object that is used.
class UserList : public UserListBase
{
public:
    struct Entry
    {
        UserListBase* other;
        // -1 when the other side is a node; else the counterpart entry's index.
        int indexInOther;
    };

    explicit UserList(Object* target) : UserListBase(target), m_Users(kMemBaseObject) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Moves the node here from its present list.
    void AddUser(UserListNode& node);
    // A mutual link: each list gets an entry pointing at the other.
    void AddUser(UserList& other);
    void RemoveIndex(int index);
    // Detaches every counterpart, then frees the entries.
    void Clear();

    // Delivers to the owner of each entry's other side, last entry first.
    // Users may detach themselves or others while they receive it.
    void SendMessage(const MessageIdentifier& message);
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    size_t size() const { return m_Users.size(); }
    const Entry& operator[](size_t index) const { return m_Users[index]; }

private:
    dynamic_array<Entry> m_Users;
};
