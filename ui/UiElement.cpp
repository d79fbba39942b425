/*
 * Implements the element tree behind the user interface: ownership, layout, invalidation, painting
 * and pointer routing. Changes of position, size or text lead to Relayout, which measures
 * auto-sized elements, places aligned children and then invalidates, each parent shifting the
 * rectangle into its own parent's coordinates. Pointer events travel the other way, from the root
 * down to the topmost child that handles them. Two links tie elements together besides parent and
 * child: names_ finds children by name, and listedIn_ leads back to the tables that hold an
 * element, so both must change together.
 */
#include "ui/UiElement.h"

#include <algorithm>
#include <utility>

#include "ui/DialogHost.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// One hover element for the whole program, not owned; the destructor clears it so that a later
// pointer move does not call OnPointerLeave on a deleted element.
UiElement* g_hover = nullptr;

void EraseFirst(std::vector<UiElement*>& list, UiElement* element) {
    auto it = std::find(list.begin(), list.end(), element);
    if (it != list.end()) list.erase(it);
}

// Placement along one axis: the first flag set among (start, end, centre).
int Place(int flags, int start, int end, int centre, int current, int parentSize, int size) {
    // With a parent of 100 and a size of 30, end gives 70 and centre 35. An axis without a flag
    // keeps its current position.
    if (flags & start) return 0;
    if (flags & end) return parentSize - size;
    if (flags & centre) return (parentSize - size) / 2;
    return current;
}

}  // namespace

UiElement::UiElement(std::string name) : name_(std::move(name)) {}

UiElement::UiElement(std::string text, int id, std::string name)
    : name_(std::move(name)), text_(std::move(text)), id_(id) {}

UiElement::~UiElement() {
    if (g_hover == this) g_hover = nullptr;
    // The list is emptied before any child is deleted, so nothing reached from a child's
    // destructor walks over deleted siblings. Each deleted child takes itself out of names_
    // through its own listedIn_, which leaves only living, handed-on elements there for the loop
    // below.
    std::vector<UiElement*> children = std::move(children_);
    children_.clear();
    for (UiElement* child : children) delete child;
    // Handed-on children that still live forget this table; one never added
    // again no longer points at a parent that is gone.
    for (auto& [name, element] : names_) {
        EraseFirst(element->listedIn_, this);
        // RemoveChild leaves parent_ set, and a child handed on may have a new parent by now, so
        // only a pointer to this element is cleared.
        if (element->parent_ == this) element->parent_ = nullptr;
    }
    names_.clear();
    // Unlist erases from listedIn_, so the loop needs a copy.
    for (UiElement* table : std::vector<UiElement*>(listedIn_)) Unlist(table);
    if (host_) host_->ForgetElement(this);
    if (DialogHost* w = DialogHost::Current()) {
        w->KillDialogTimer(this);
        w->DropPostedMessages(this);
    }
}

// Entries are matched by pointer, not by name, because a later child of the same name may have
// taken the entry over.
void UiElement::Unlist(UiElement* table) {
    for (auto it = table->names_.begin(); it != table->names_.end();) {
        it = it->second == this ? table->names_.erase(it) : std::next(it);
    }
    EraseFirst(listedIn_, table);
}

int UiElement::OnPointerUp(int, int, int) { return 0; }
int UiElement::OnPointerDown(int, int, int) { return 0; }
int UiElement::OnPointerMove(int, int, int) { return 0; }
int UiElement::OnPointerEnter(int) { return 0; }
int UiElement::OnPointerLeave(int) { return 0; }

// Clips to the element, then moves the rectangle up one level: with the parent at (10, 20), a
// rectangle at (5, 5) is handed on as (15, 25). The base version ends without effect at an element
// without a parent, so a root that paints has to override it.
void UiElement::Invalidate(const UiRect& rect) {
    if (!attached_ || !parent_) return;
    UiRect r = UiRect::Intersect(rect, Rect());
    if (r.IsEmpty()) return;
    r.x += parent_->x_;
    r.y += parent_->y_;
    parent_->Invalidate(r);
}

void UiElement::UpdateNow() {
    if (parent_) parent_->UpdateNow();
}

UiSize UiElement::GetSize() const {
    if (autoSize_) return {};
    return {width_, height_};
}

void UiElement::SetTimer(int periodMs, UiElement* target, int slackMs) {
    if (host_) host_->SetTimer(periodMs, target, slackMs);
}

void UiElement::KillTimer(UiElement* target) {
    if (host_) host_->KillTimer(target);
}

UiElement* UiElement::SetCapture(UiElement* element) {
    return host_ ? host_->SetCapture(element) : nullptr;
}

void UiElement::ReleaseCapture() {
    if (parent_) parent_->ReleaseCapture();
}

int UiElement::PostMessage(int code, UiElement* target) {
    return host_ ? host_->PostMessage(code, target) : 0;
}

int UiElement::AddChild(UiElement* child) {
    if (!child) return 0;
    // A child with a parent must be given up by it first. Since RemoveChild leaves parent_ set, a
    // child already taken out is refused here until that pointer is cleared, as BringToFront does.
    // On 0 nothing was taken over and the child still belongs to whoever held it.
    if (child->parent_ && !child->parent_->RemoveChild(child)) return 0;
    children_.push_back(child);
    if (!child->name_.empty()) {
        auto [it, added] = names_.try_emplace(child->name_, child);
        if (!added && it->second != child) {
            // A later child of the same name takes the entry over.
            UiElement* old = it->second;
            it->second = child;
            bool stillListed = false;
            // The older child stays in children_ and is still painted and deleted here, but
            // FindChild now answers the newer one. Its link back to this table goes only when no
            // other key leads to it.
            for (auto& [n, e] : names_) stillListed = stillListed || e == old;
            if (!stillListed) EraseFirst(old->listedIn_, this);
        }
        // The link back is entered once per table, since EraseFirst takes out a single entry.
        if (std::find(child->listedIn_.begin(), child->listedIn_.end(), this) ==
            child->listedIn_.end()) {
            child->listedIn_.push_back(this);
        }
    }
    child->parent_ = this;
    child->SetHostRecursive(GetHost());
    // Runs last, when list, name, parent and host are all set, so an override may hand the child
    // on to another container at once, as ViewBox does with its box.
    OnChildAdded(child);
    return 1;
}

int UiElement::RemoveChild(UiElement* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return 0;
    children_.erase(it);
    OnChildRemoved(child);
    return 1;
}

void UiElement::BringToFront() {
    UiElement* parent = parent_;
    if (!parent || !parent->RemoveChild(this)) return;
    // Without this, AddChild would ask the parent to remove the child a second time, get 0 and
    // refuse it.
    parent_ = nullptr;
    parent->AddChild(this);
}

UiElement* UiElement::FindChild(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

void UiElement::SetHostRecursive(UiElement* host) {
    host_ = host;
    for (UiElement* child : children_) child->SetHostRecursive(host);
}

UiPoint UiElement::GetAbsolutePos() const {
    UiPoint p{0, 0};
    for (const UiElement* e = this; e; e = e->parent_) {
        p.x += e->x_;
        p.y += e->y_;
    }
    return p;
}

// Moves the element at once, but on an axis with an alignment flag the parent's next AlignChildren
// replaces the value.
void UiElement::SetPos(int x, int y) {
    x_ = x;
    y_ = y;
    Relayout(false);
}

void UiElement::SetSize(int width, int height) {
    if (autoSize_ || width < 1 || height < 1) return;
    const UiSize s = ClampSize({width, height});
    width_ = s.width;
    height_ = s.height;
    Relayout(false);
    OnResize(s);
}

void UiElement::SetRect(const UiRect& rect) {
    x_ = rect.x;
    y_ = rect.y;
    // Unlike SetSize, this writes the size even under auto-size or when it is zero; the Relayout
    // below then measures an auto-sized element starting from it.
    const UiSize s = ClampSize({rect.width, rect.height});
    width_ = s.width;
    height_ = s.height;
    Relayout(false);
    OnResize(s);
}

void UiElement::SetMinSize(int width, int height) {
    if (width < 0 || height < 0) return;
    minWidth_ = width;
    minHeight_ = height;
}

void UiElement::SetMaxSize(int width, int height) {
    if (width < 0 || height < 0) return;
    maxWidth_ = width;
    maxHeight_ = height;
}

UiSize UiElement::ClampSize(UiSize size) const {
    UiSize s = size;
    // The order decides when the bounds conflict: a width of 30 with minimum 50 and maximum 40
    // becomes 50, then 40.
    if (minWidth_ >= 1 && minWidth_ > s.width) s.width = minWidth_;
    if (maxWidth_ >= 1 && maxWidth_ < s.width) s.width = maxWidth_;
    if (minHeight_ >= 1 && minHeight_ > s.height) s.height = minHeight_;
    if (maxHeight_ >= 1 && maxHeight_ < s.height) s.height = maxHeight_;
    return s;
}

void UiElement::SetVisible(bool visible) {
    visible_ = visible;
    OnVisibleChanged(visible);
    if (visible) Relayout(false);
}

void UiElement::SetEnabled(bool enabled) {
    enabled_ = enabled;
    OnEnabledChanged(enabled);
}

void UiElement::SetAutoSize(bool on) {
    autoSize_ = on;
    OnAutoSizeChanged(on);
    if (on && attached_) SizeToContent();
}

void UiElement::SetText(const std::string& text) {
    // The same text again lays out and paints nothing anew: the guidance
    // tells its panels their texts at every position update, mostly
    // unchanged, and each relayout asked for a paint of the screen.
    if (text == text_) return;
    text_ = text;
    OnTextChanged();
}

void UiElement::SetTextById(int textId) {
    const SkinManager* skin = SkinManager::Current();
    SetText(skin != nullptr ? skin->GetText(textId) : std::string());
}

// Only sets the flag. Relayout does nothing while detached, and a layout skipped in that time is
// not made up for here.
void UiElement::Attach(bool recursive) {
    attached_ = true;
    if (recursive) {
        for (UiElement* child : children_) child->Attach(true);
    }
}

void UiElement::Detach(bool recursive) {
    attached_ = false;
    if (recursive) {
        for (UiElement* child : children_) child->Detach(true);
    }
}

void UiElement::Relayout(bool recurse) {
    // The guard stops the pass from re-entering itself: SetPos or SetSize called from OnResize or
    // OnLayout, and an auto-sized child reporting to its parent, all come back to this method.
    if (layoutGuard_ || !attached_) return;
    layoutGuard_ = true;
    if (recurse) {
        // Children go first so that an auto-sized parent measures their final sizes. The copy
        // keeps the walk valid if a layout changes the child list.
        for (UiElement* child : std::vector<UiElement*>(children_)) child->Relayout(true);
    }
    if (autoSize_) {
        SizeToContent();
        AlignChildren();
        // A new size can change the parent's own size and alignment. In a recursive pass the
        // parent is left alone here, because it lays itself out after its children.
        if (parent_ && !recurse) parent_->Relayout(false);
    } else {
        AlignChildren();
    }
    OnLayout();
    layoutGuard_ = false;
    InvalidateSelf();
}

void UiElement::SizeToContent() {
    // The natural size is read before the flag-less answer of auto-size.
    const bool autoSize = autoSize_;
    // The base GetSize answers (0, 0) under auto-size, so the flag is lowered for the call to get
    // the stored size.
    autoSize_ = false;
    const UiSize own = GetSize();
    autoSize_ = autoSize;
    UiSize s = own;
    if (!children_.empty()) {
        UiRect all{0, 0, 0, 0};
        for (UiElement* child : children_) {
            // Hidden children count too unless the override leaves them out.
            if (!ChildAffectsAutoSize(child)) continue;
            UiRect r = child->Rect();
            const int a = child->alignment_;
            // An aligned child's position follows from this element's size, so only its extent may
            // count. A right-aligned child 40 wide at x 60 asks for 40, not 100; otherwise the old
            // size would feed back into the new one.
            if (a & (kAlignLeft | kAlignCenter | kAlignRight)) r.x = 0;
            if (a & (kAlignTop | kAlignMiddle | kAlignBottom)) r.y = 0;
            all = UiRect::Union(all, r);
        }
        // The own size is a floor: 100 by 20 with children reaching 120 by 15 gives 120 by 20.
        s = {std::max(all.x + all.width, own.width), std::max(all.y + all.height, own.height)};
    }
    s = ClampSize(s);
    width_ = s.width;
    height_ = s.height;
    OnResize(s);
}

void UiElement::AlignChildren() {
    if (alignGuard_) return;
    alignGuard_ = true;
    for (UiElement* child : children_) {
        const int a = child->alignment_;
        if (a == 0) continue;
        // Written directly instead of through SetPos, so placing a child starts no layout pass in
        // it.
        child->x_ =
            Place(a, kAlignLeft, kAlignRight, kAlignCenter, child->x_, width_, child->width_);
        child->y_ =
            Place(a, kAlignTop, kAlignBottom, kAlignMiddle, child->y_, height_, child->height_);
    }
    alignGuard_ = false;
}

void UiElement::PaintTree(Bitmap& target, const UiRect& clip) {
    Paint(target, clip);
    PaintChildren(target, clip);
    PaintOver(target, clip);
}

void UiElement::PaintChildren(Bitmap& target, const UiRect& clip) {
    for (UiElement* child : children_) {
        if (!child->visible_) continue;
        const UiPoint p = child->GetAbsolutePos();
        // The clip shrinks at each level, so a child never paints outside its ancestors, and a
        // child wholly outside the clip is skipped with its subtree.
        const UiRect r = UiRect::Intersect({p.x, p.y, child->width_, child->height_}, clip);
        if (r.width > 0 && r.height > 0) child->PaintTree(target, r);
    }
}

bool UiElement::CoversOpaquely(const UiRect& area) const {
    if (area.IsEmpty()) return false;
    for (const UiElement* child : children_) {
        if (!child->visible_) continue;
        const UiPoint p = child->GetAbsolutePos();
        // One element must hold the whole area; two opaque ones covering half each do not count.
        const bool holds = p.x <= area.x && p.y <= area.y &&
                           p.x + child->width_ >= area.x + area.width &&
                           p.y + child->height_ >= area.y + area.height;
        if (holds && child->PaintsOpaquely()) return true;
        if (child->CoversOpaquely(area)) return true;
    }
    return false;
}

template <typename Handler>
int UiElement::Route(int button, int x, int y, Handler handler) {
    // A disabled or hidden element also shuts its whole subtree off from the pointer.
    if (!enabled_ || !visible_ || !UiRect::Contains(Rect(), {x, y})) return 0;
    // The child painted last lies on top, so it is offered the pointer
    // first: a button drawn over the map gets the tap, not the map under it.
    const std::vector<UiElement*> children(children_.rbegin(), children_.rend());
    for (UiElement* child : children) {
        // A point (50, 70) on an element at (10, 20) reaches the children as (40, 50), while the
        // handler below still gets the parent's coordinates.
        if (child->Route(button, x - x_, y - y_, handler)) return 1;
    }
    return handler(this, button, x, y);
}

int UiElement::RoutePointerDown(int button, int x, int y) {
    return Route(button, x, y,
                 [](UiElement* e, int b, int px, int py) { return e->OnPointerDown(b, px, py); });
}

int UiElement::RoutePointerUp(int button, int x, int y) {
    return Route(button, x, y,
                 [](UiElement* e, int b, int px, int py) { return e->OnPointerUp(b, px, py); });
}

int UiElement::RoutePointerMove(int button, int x, int y) {
    return Route(button, x, y, [](UiElement* e, int b, int px, int py) {
        if (b != 0) {
            // The old element is left before the new one is entered. The hover ends with the
            // element that handled the move or, if none did, the last one offered it.
            if (g_hover != e) {
                if (g_hover) g_hover->OnPointerLeave(b);
                e->OnPointerEnter(b);
                g_hover = e;
            }
        } else {
            // A move without a button forgets the hover element without calling OnPointerLeave.
            g_hover = nullptr;
        }
        return e->OnPointerMove(b, px, py);
    });
}

UiElement* UiElement::HoverElement() { return g_hover; }

void UiElement::AddListener(ControlListener* listener) {
    if (listener) listeners_.push_back(listener);
}

// Takes out one registration; a listener added twice is still told once.
void UiElement::RemoveListener(ControlListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void UiElement::NotifyListeners(UiElement* sender, int code) {
    // The copy lets listeners add or remove others while being told. One removed during the round
    // is still called in it, so it must live until the round ends.
    for (ControlListener* l : std::vector<ControlListener*>(listeners_))
        l->OnControlEvent(sender, code);
}

void UiElement::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    if (autoSize_ || node->width < 1 || node->height < 1) {
        x_ = node->x;
        y_ = node->y;
        Relayout(false);
    } else {
        SetRect({node->x, node->y, node->width, node->height});
    }
    // Taken as flags, -1 has all bits set and would pin the element to the top left.
    alignment_ = node->alignment == -1 ? 0 : node->alignment;
    // Repeated because under auto-size this reaches the parent, whose AlignChildren now reads the
    // new flags.
    Relayout(false);
    switch (node->kind) {
        case LayoutNode::kBox:
        case LayoutNode::kPage:
        case LayoutNode::kFrame:
        case LayoutNode::kFrameLabelButton:
        case LayoutNode::kNaviPanel:
        case LayoutNode::kToolbar:
        case LayoutNode::kFrameButton:
            break;
        default:
            return;
    }
    const auto* group = dynamic_cast<const LayoutGroupNode*>(node);
    if (!group) return;
    // A child may be moved or replaced while it is placed: walk a copy.
    const std::vector<UiElement*> children = children_;
    for (UiElement* child : children) child->ApplyLayout(group->FindChild(child->Name()));
}
