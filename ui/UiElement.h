#pragma once
// The least user-interface element that the main window and the main loop
// need: an area, the flags the compositor reads, a host dialog, and the slots
// for pointer input, posted messages and timers. The toolkit's full element
// (children, layouts, text rendering) builds on this.

#include <string>

class UiElement {
public:
    UiElement() = default;
    // Stops the element's timer and drops the messages still posted to it, so
    // that neither can reach it once it is gone.
    virtual ~UiElement();
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    // Pointer input in the element's own coordinates; the answer goes back to
    // the router.
    virtual int OnPointerUp(int button, int x, int y);
    virtual int OnPointerDown(int button, int x, int y);
    virtual int OnPointerMove(int button, int x, int y);
    // Message 1025 with this element as target, on the UI thread.
    virtual void OnPostedMessage(int code);
    // The element's dialog timer.
    virtual void OnTimer();

    void SetText(const std::string& text);
    const std::string& Text() const { return text_; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    // Ignored for a width or height below 1.
    virtual void SetSize(int width, int height);
    void SetPosition(int x, int y) {
        x_ = x;
        y_ = y;
    }
    // Clears the attached flag (recursion has nothing to walk here yet).
    void Detach(bool recursive);
    bool IsAttached() const { return attached_; }
    // The dialog that hosts the element; for a dialog, its opener.
    UiElement* GetHost() const { return host_; }
    void SetHost(UiElement* host) { host_ = host; }
    // Asks the main window to repaint the element's area when its dialog is on top.
    virtual void Invalidate();
    // Releases the window's pointer capture when this element holds it.
    void ReleaseCapture();
    void SetCapture();
    bool HasCapture() const { return captured_; }

    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

protected:
    virtual void OnTextChanged() {}
    virtual void OnEnabledChanged() {}
    virtual void OnResize() {}

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool attached_ = false;
    bool enabled_ = true;
    bool captured_ = false;
    UiElement* host_ = nullptr;
    std::string text_;
};
