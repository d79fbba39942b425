#pragma once
// The user-interface element: a rectangle in its parent's coordinates with a
// name, a text, an id, owned children (painted in list order, so the last
// lies on top, and offered the pointer top first), the layout pass
// (alignment, auto-size, minimum and maximum size), invalidation towards the
// dialog at the root, pointer routing with the hover element, and
// listeners told of the element's events. Timers, pointer capture and posted
// messages go through the host dialog; without a host or parent they do
// nothing and answer 0. An element that goes away leaves every name table
// that lists it, stops its timer and drops the messages still posted to it.
// UI thread only.

#include <map>
#include <string>
#include <vector>

#include "graphics/UiRect.h"

class Bitmap;
class LayoutNode;
class UiElement;

struct UiSize {
    int width = 0;
    int height = 0;
    bool operator==(const UiSize&) const = default;
};

// Told of a control's events by code (1 click, 2 long press, 3 pressed, ...).
class ControlListener {
public:
    virtual ~ControlListener() = default;
    virtual void OnControlEvent(UiElement* sender, int code) = 0;
};

// One operation that timer machinery and callers call back.
class Functor {
public:
    virtual ~Functor() = default;
    virtual void Invoke() = 0;
};

class UiElement : public ControlListener {
public:
    // Placement flags read by the parent's layout pass: the first set flag of
    // each axis wins, horizontal in the order left, right, centre, vertical in
    // the order top, bottom, middle.
    static constexpr int kAlignLeft = 1;
    static constexpr int kAlignCenter = 2;
    static constexpr int kAlignRight = 4;
    static constexpr int kAlignTop = 8;
    static constexpr int kAlignMiddle = 16;
    static constexpr int kAlignBottom = 32;

    // Hidden, enabled, attached, id -1, no parent.
    UiElement() = default;
    explicit UiElement(std::string name);
    UiElement(std::string text, int id, std::string name);
    // Deletes the children; clears the hover element when it is this one.
    ~UiElement() override;
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    // Pointer input; coordinates are the parent's (a captured element gets its
    // own). Each answers 1 when handled, 0 otherwise.
    virtual int OnPointerUp(int button, int x, int y);
    virtual int OnPointerDown(int button, int x, int y);
    virtual int OnPointerMove(int button, int x, int y);
    virtual int OnPointerEnter(int button);
    virtual int OnPointerLeave(int button);
    // Buttons drop their pressed state.
    virtual void CancelPress() {}
    // The rectangle is in the parent's coordinates; nothing while detached or
    // without a parent.
    virtual void Invalidate(const UiRect& rect);
    // Asks for an immediate repaint through the parent chain.
    virtual void UpdateNow();
    // The natural size: the element's size, (0, 0) under auto-size.
    virtual UiSize GetSize() const;
    virtual void OnVisibleChanged(bool) {}
    virtual void OnEnabledChanged(bool) {}
    virtual void OnResize(UiSize) {}
    virtual void OnTextChanged() {}
    virtual void OnChildAdded(UiElement*) {}
    virtual void OnChildRemoved(UiElement*) {}
    virtual void OnTimer() {}
    // Draws the element itself (not its children) inside clip, in screen
    // coordinates.
    virtual void Paint(Bitmap&, const UiRect&) {}
    // Draws over the element and its children, as Paint does.
    virtual void PaintOver(Bitmap&, const UiRect&) {}
    // Whether the element's next paint writes every pixel of its rectangle
    // opaquely, so that nothing under it shows.
    virtual bool PaintsOpaquely() const { return false; }
    virtual void OnAutoSizeChanged(bool) {}
    virtual void OnLayout() {}
    // A periodic timer for target; slackMs as in TimerQueue::Start.
    virtual void SetTimer(int periodMs, UiElement* target, int slackMs = 0);
    virtual void KillTimer(UiElement* target);
    // Captures the pointer for element; answers the previous capture element.
    virtual UiElement* SetCapture(UiElement* element);
    virtual void ReleaseCapture();
    virtual bool ChildAffectsAutoSize(UiElement*) { return true; }
    // The dialog the element lives in; for a dialog, its opener.
    virtual UiElement* GetHost() const { return host_; }
    virtual void OnPostedMessage(int) {}
    // Places the element from its layout node: none changes nothing; under
    // auto-size or for a node width or height below 1 only the position is
    // taken, else the rectangle (size clamped); the alignment (-1 as 0). A
    // node of a container kind then goes on to the children: each gets the
    // child node of its name, or none. Overrides run this first, then read
    // the values of their own kind when the node is of that kind.
    virtual void ApplyLayout(const LayoutNode* node);
    // Answers 1 when the message was posted.
    virtual int PostMessage(int code, UiElement* target);
    void OnControlEvent(UiElement*, int) override {}

    // Tree. AddChild takes ownership (moving the child from its former
    // parent) and answers 0 for no child or a child whose parent does not
    // list it. RemoveChild neither deletes the child nor forgets its name, so
    // a container still finds the children it handed on while they live.
    int AddChild(UiElement* child);
    int RemoveChild(UiElement* child);
    void BringToFront();
    // This element's own table only; none for an empty or unknown name.
    UiElement* FindChild(const std::string& name) const;
    void SetHostRecursive(UiElement* host);
    UiPoint GetAbsolutePos() const;
    const std::vector<UiElement*>& Children() const { return children_; }
    UiElement* Parent() const { return parent_; }

    // Geometry and state.
    void SetPos(int x, int y);
    void SetPosition(int x, int y) { SetPos(x, y); }
    // Ignored under auto-size or for a width or height below 1.
    void SetSize(int width, int height);
    void SetRect(const UiRect& rect);
    // Ignored when either value is negative; 0 means no bound.
    void SetMinSize(int width, int height);
    void SetMaxSize(int width, int height);
    // Raised to the minimum, then lowered to the maximum, which wins.
    UiSize ClampSize(UiSize size) const;
    void SetVisible(bool visible);
    void SetEnabled(bool enabled);
    void SetAutoSize(bool on);
    void SetText(const std::string& text);
    // The UI text of the id in the current language (empty without a skin
    // manager, an open language or the id).
    void SetTextById(int textId);
    void SetId(int id) { id_ = id; }
    void SetAlignment(int flags) { alignment_ = flags; }
    void Attach(bool recursive);
    void Detach(bool recursive);
    void InvalidateSelf() { Invalidate(Rect()); }

    void Relayout(bool recurse);
    void SizeToContent();
    void AlignChildren();
    // Paints the element, then its visible children on top in list order,
    // then what the element draws over them.
    void PaintTree(Bitmap& target, const UiRect& clip);
    void PaintChildren(Bitmap& target, const UiRect& clip);
    // Whether a visible element under this one paints all of `area` (screen
    // coordinates) opaquely.
    bool CoversOpaquely(const UiRect& area) const;
    // (x, y) in the parent's coordinates; the children are offered the event
    // from the last (on top) to the first, then the element itself. Answer 1
    // when some element handled it.
    int RoutePointerDown(int button, int x, int y);
    int RoutePointerUp(int button, int x, int y);
    int RoutePointerMove(int button, int x, int y);
    // The element a held pointer last moved over; none after a move without a
    // button.
    static UiElement* HoverElement();

    void AddListener(ControlListener* listener);
    void RemoveListener(ControlListener* listener);
    void NotifyListeners(UiElement* sender, int code);

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    int Id() const { return id_; }
    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    UiRect Rect() const { return {x_, y_, width_, height_}; }
    int Alignment() const { return alignment_; }
    bool IsVisible() const { return visible_; }
    bool IsEnabled() const { return enabled_; }
    bool IsAttached() const { return attached_; }
    bool IsAutoSize() const { return autoSize_; }

protected:
    // The host drops what it keeps of an element that goes away.
    virtual void ForgetElement(UiElement*) {}

    std::string name_;
    std::string text_;
    int id_ = -1;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    UiElement* parent_ = nullptr;
    UiElement* host_ = nullptr;
    std::vector<UiElement*> children_;
    std::map<std::string, UiElement*> names_;
    bool visible_ = false;
    bool enabled_ = true;
    int alignment_ = 0;
    bool attached_ = true;
    bool layoutGuard_ = false;
    bool autoSize_ = false;
    bool alignGuard_ = false;
    std::vector<ControlListener*> listeners_;

private:
    template <typename Handler>
    int Route(int button, int x, int y, Handler handler);
    void Unlist(UiElement* table);

    // Name tables that list this element, so it can leave them when it goes.
    std::vector<UiElement*> listedIn_;
};
