#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
typedef ListNode<char> CharNode;

std::string Names(List<CharNode>& list)
{
    std::string names;
    for (CharNode& node : list)
        names += *node;
    return names;
}
} // namespace

// The visited code removes a node ahead of the walk, adds a new one and
// re-links one already visited: only the nodes present and still linked are
// reached, in their order, and the list ends with every linked node.
TEST(LinkedList, SafeIteratorSurvivesChangesMadeByTheVisitedCode)
{
    char names[] = "abcde";
    CharNode a(&names[0]), b(&names[1]), c(&names[2]), d(&names[3]), e(&names[4]);
    List<CharNode> list;
    for (CharNode* node : {&a, &b, &c, &d})
        list.push_back(*node);

    std::string visited;
    SafeIterator<CharNode> it(list);
    while (CharNode* node = it.Next())
    {
        visited += **node;
        if (node == &b)
        {
            c.RemoveFromList();
            list.push_front(e);
        }
    }
    EXPECT_EQ(visited, "abd");
    EXPECT_EQ(Names(list), "eabd");

    visited.clear();
    SafeIterator<CharNode> again(list);
    while (CharNode* node = again.Next())
        visited += **node;
    EXPECT_EQ(visited, "eabd");
}

namespace
{
typedef ListNode<int> Node;

std::vector<int> Walk(List<Node>& list)
{
    std::vector<int> values;
    for (auto it = list.begin(); it != list.end() && values.size() < 10; ++it)
        values.push_back(**it);
    return values;
}

TEST(LinkedList, InsertingANodeWhereItAlreadyStandsKeepsTheList)
{
    int a = 1, b = 2;
    Node first(&a), second(&b);
    List<Node> list;
    list.push_back(first);
    list.push_back(second);

    list.push_front(first);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));
    list.push_back(second);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));

    // Moving a node still works.
    list.push_front(second);
    EXPECT_EQ((std::vector<int>{2, 1}), Walk(list));
    list.push_back(second);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));
}

TEST(LinkedList, ALoneNodeInsertedAgainStaysTheOnlyOne)
{
    int a = 1;
    Node only(&a);
    List<Node> list;
    list.push_front(only);
    list.push_front(only);
    EXPECT_EQ((std::vector<int>{1}), Walk(list));
    list.push_back(only);
    EXPECT_EQ((std::vector<int>{1}), Walk(list));
    only.RemoveFromList();
    EXPECT_TRUE(list.empty());
}
} // namespace
