// The route search's label store: an ordered map from a signed 32-bit key
// (a node id) to a label of three words, as a B+tree with leaves of 16
// entries and inner nodes of 32 keys. Entries are found, inserted when
// absent and updated in place through a found position; they are never
// erased one by one, only all at once by Clear.
//
// Positions stay valid until the next insertion (a split moves entries).
// Node allocation is assumed to succeed.
//
// Threads: one owner; no locking.
#pragma once

#include <cstdint>

struct SearchLabel {
    int32_t cost = 0;
    uint32_t predecessor = 0;
    uint32_t viaEdge = 0;
    bool operator==(const SearchLabel&) const = default;
};

class BPlusTree {
public:
    static constexpr int kLeafEntries = 16;
    static constexpr int kInnerKeys = 32;

    struct Node {
        int16_t level = 0;  // 0: a leaf
        uint16_t count = 0;
    };
    struct Leaf : Node {
        Leaf* previous = nullptr;
        Leaf* next = nullptr;
        int32_t keys[kLeafEntries] = {};
        SearchLabel values[kLeafEntries];
    };
    struct Inner : Node {
        int32_t keys[kInnerKeys] = {};
        Node* children[kInnerKeys + 1] = {};  // child i: keys <= key i
    };
    struct Position {
        Leaf* leaf = nullptr;
        int index = 0;
        bool operator==(const Position&) const = default;
        int32_t Key() const { return leaf->keys[index]; }
        SearchLabel& Value() const { return leaf->values[index]; }
    };
    struct InsertResult {
        Position position;
        bool inserted = false;
    };

    BPlusTree() = default;
    ~BPlusTree() { Clear(); }
    BPlusTree(const BPlusTree&) = delete;
    BPlusTree& operator=(const BPlusTree&) = delete;

    // The key's position, or End().
    Position Find(int32_t key) const;
    // {last leaf, its count}; {null, 0} when empty.
    Position End() const;
    // Inserts when absent; a present key keeps its value and answers its
    // position with inserted = false.
    InsertResult Insert(int32_t key, const SearchLabel& value);
    // Frees every node; the tree is empty with all counts 0.
    void Clear();

    uint32_t Size() const { return entries_; }
    int LeafCount() const { return leaves_; }
    int InnerCount() const { return inners_; }
    const Node* Root() const { return root_; }
    Leaf* FirstLeaf() const { return first_; }
    Leaf* LastLeaf() const { return last_; }

private:
    struct Split {
        Node* sibling = nullptr;
        int32_t separator = 0;
    };
    InsertResult InsertInto(Node* node, int32_t key, const SearchLabel& value, Split& split);
    InsertResult InsertIntoLeaf(Leaf* leaf, int32_t key, const SearchLabel& value, Split& split);
    void Free(Node* node);

    Node* root_ = nullptr;
    Leaf* first_ = nullptr;
    Leaf* last_ = nullptr;
    uint32_t entries_ = 0;
    int leaves_ = 0;
    int inners_ = 0;
};
