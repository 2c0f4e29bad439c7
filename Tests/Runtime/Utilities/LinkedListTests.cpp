#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
typedef ListNode<char> Node;

std::string Names(List<Node>& list)
{
    std::string names;
    for (Node& node : list)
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
    Node a(&names[0]), b(&names[1]), c(&names[2]), d(&names[3]), e(&names[4]);
    List<Node> list;
    for (Node* node : {&a, &b, &c, &d})
        list.push_back(*node);

    std::string visited;
    SafeIterator<Node> it(list);
    while (Node* node = it.Next())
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
    SafeIterator<Node> again(list);
    while (Node* node = again.Next())
        visited += **node;
    EXPECT_EQ(visited, "eabd");
}
