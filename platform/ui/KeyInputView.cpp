/*
 * Feeds simulated key presses to the subclass hooks, one grapheme cluster at a time, after
 * checking the thread and the first responder.
 */
#include "platform/ui/KeyInputView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/TextClusters.h"

namespace platform::ui {

KeyInputView::KeyInputView(Rect frame) : View(frame) {}

bool KeyInputView::typeText(std::string_view text) {
    requireMainThread("KeyInputView::typeText");
    if (!isFirstResponder()) {
        return false;
    }
    // Holds the view for the whole loop, since an insertText() override may release its last other
    // owner.
    auto self = shared_from_this();
    for (const auto& cluster : textClusters(text)) {
        insertText(cluster.text);
    }
    return true;
}

bool KeyInputView::tapDeleteKey() {
    requireMainThread("KeyInputView::tapDeleteKey");
    if (!isFirstResponder()) {
        return false;
    }
    auto self = shared_from_this();
    deleteBackward();
    return true;
}

}  // namespace platform::ui
