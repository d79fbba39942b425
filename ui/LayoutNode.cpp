/*
 * Stores layout nodes under their names and lets dialogs find their trees. Clearing the table
 * raises a generation count; a reference keeps the count of its last successful Resolve, so Node
 * can refuse a pointer from before a reload.
 */
#include "ui/LayoutNode.h"

#include <utility>
#include <vector>

std::map<std::string, std::unique_ptr<LayoutGroupNode>> LoadedLayoutTable;

namespace {

uint32_t generation = 0;

}  // namespace

LayoutNode* LayoutGroupNode::FindChild(const std::string& childName) const {
    if (childName.empty()) return nullptr;
    auto it = children_.find(childName);
    return it == children_.end() ? nullptr : it->second.get();
}

LayoutNode* LayoutGroupNode::AddChild(std::unique_ptr<LayoutNode> child) {
    if (!child) return nullptr;
    std::unique_ptr<LayoutNode>& slot = children_[child->name];
    // The old child leaves the line order before the assignment below deletes it, or order_ would
    // keep a dangling pointer.
    if (slot) std::erase(order_, slot.get());
    slot = std::move(child);
    order_.push_back(slot.get());
    return slot.get();
}

uint32_t LayoutGeneration() { return generation; }

void ClearLoadedLayouts() {
    LoadedLayoutTable.clear();
    ++generation;
}

int DialogLayoutRef::Resolve() {
    auto it = LoadedLayoutTable.find(name_);
    if (it == LoadedLayoutTable.end()) {
        if (generation_ != generation) node_ = nullptr;
        return 0;
    }
    node_ = it->second.get();
    generation_ = generation;
    return 1;
}

LayoutGroupNode* DialogLayoutRef::Node() const {
    return generation_ == generation ? node_ : nullptr;
}
