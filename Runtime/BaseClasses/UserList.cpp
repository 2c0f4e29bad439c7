/*
 * Keeps both ends of a use link in step, so that detaching costs one swap with the last entry and
 * no search. An entry's indexInOther tells what its counterpart is: -1 for a node, otherwise a
 * slot in another list. Whoever moves an entry must write its new slot into that counterpart.
 */
#include "Runtime/BaseClasses/UserList.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveIndex(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::AddUser(UserListNode& node)
{
    // Detaching first keeps a node in one list at most. The index is read afterwards, since the
    // node may have been in this same list.
    node.Clear();
    node.m_List = this;
    node.m_Index = static_cast<int>(m_Users.size());
    m_Users.push_back(Entry{&node, -1});
}

void UserList::AddUser(UserList& other)
{
    const int thisIndex = static_cast<int>(m_Users.size());
    m_Users.push_back(Entry{&other, static_cast<int>(other.m_Users.size())});
    other.m_Users.push_back(Entry{this, thisIndex});
}

// Drops this side of the link and leaves the counterpart's own fields to the caller. With four
// entries, removing slot 1 moves entry 3 there and sets its counterpart's index to 1.
void UserList::RemoveIndex(int index)
{
    const int last = static_cast<int>(m_Users.size()) - 1;
    if (index != last)
    {
        const Entry moved = m_Users[last];
        m_Users[index] = moved;
        if (moved.indexInOther == -1)
            static_cast<UserListNode*>(moved.other)->m_Index = index;
        else
            static_cast<UserList*>(moved.other)->m_Users[moved.indexInOther].indexInOther = index;
    }
    m_Users.pop_back();
}

void UserList::Clear()
{
    for (size_t i = 0; i < m_Users.size(); ++i)
    {
        // Read afresh each round, because the other list's RemoveIndex can rewrite indices here
        // when two lists are linked twice.
        const Entry entry = m_Users[i];
        if (entry.indexInOther == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.other);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.other)->RemoveIndex(entry.indexInOther);
    }
    m_Users.clear();
    m_Users.shrink_to_fit();
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    // After each delivery the next index is the lesser of the previous one
    // less 1 and the last valid one, so users that detach (one or several)
    // are neither skipped wrongly nor visited twice, and the walk never
    // reads past the end.
    for (int i = static_cast<int>(m_Users.size()) - 1; i >= 0;)
    {
        if (Object* target = m_Users[i].other->GetTarget())
            SendMessageDirect(*target, message, data);
        const int lastValid = static_cast<int>(m_Users.size()) - 1;
        i = i - 1 < lastValid ? i - 1 : lastValid;
    }
}
