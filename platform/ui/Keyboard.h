// The on-screen keyboard, as far as screens see it: its notifications. It
// shows while a view that takes typed text (View::isKeyInput()) is the
// first responder, and hides when none is. Its frame lies at the bottom of
// the main screen: the input view's height (the first responder's
// replacement for the keyboard, when it has one and a height) or the
// keyboard height, plus the input accessory view's height.
//
// Each show posts, synchronously through the default notification centre
// with no object, "will change frame", "will show", "did change frame" and
// "did show"; each hide "will change frame", "will hide", "did change
// frame" and "did hide". The user info holds the begin and end frames as
// {"x","y","width","height"} objects (rectFromJSON() reads them), the
// animation duration 0.25 and the curve 7.
//
// While it shows for a first responder, the responder's input view and
// input accessory view are in the keyboard's own window (at the keyboard's
// frame, the accessory on top), so a person can touch them; they leave it
// when the keyboard hides or shows for another responder. That window is
// not among the application's windows.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;
class Window;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr double kDefaultHeight = 216;

    // The keyboard (never destroyed).
    static Keyboard& shared();

    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool isVisible() const { return visible_; }
    // The current frame: on screen while visible, just below the screen
    // otherwise.
    Rect frame() const { return frame_; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }

    // Shows the keyboard with `endFrame` (or moves it there), posting the
    // show notifications.
    void simulateShow(Rect endFrame);
    // Hides it, posting the hide notifications; nothing when hidden.
    void simulateHide();

    // The window holding the shown input and accessory views (made on
    // first use); hidden while the keyboard is.
    std::shared_ptr<Window> window();

    // Hidden, default height, nothing posted.
    void resetForTesting();

private:
    friend class View;

    Keyboard() = default;
    // Called when `view` became first responder: shows the keyboard for a
    // key-input view, hides it otherwise.
    void responderDidBecomeFirst(const View& view);
    // Called when the first responder resigned and no other took over.
    void responderDidResign();
    void post(const char* name, Rect begin, Rect end);
    // Takes the shown input views out of the keyboard window.
    void clearInputViews();

    std::shared_ptr<Window> window_;
    std::weak_ptr<View> inputView_;
    std::weak_ptr<View> accessoryView_;

    bool visible_ = false;
    Rect frame_;
    double height_ = kDefaultHeight;
};

}  // namespace platform::ui
