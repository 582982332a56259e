/*
 * Keeps a spinner's visibility in step with its animating flag: starting shows it, and stopping
 * hides it only while hidesWhenStopped_ is set.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace platform::ui {

namespace {

double sideFor(ActivityIndicatorView::Style style) {
    return style == ActivityIndicatorView::Style::WhiteLarge || style == ActivityIndicatorView::Style::Large ? 37 : 20;
}

}  // namespace

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(Style style) {
    return std::make_shared<ActivityIndicatorView>(style);
}

// The style sets the frame only here; setStyle leaves the size as it is.
ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(Rect(0, 0, sideFor(style), sideFor(style))), style_(style) {
    View::setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While animating, the new setting is only stored, and stopAnimating applies it later.
    if (!animating_) {
        setHidden(hides);
    }
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) {
        setHidden(true);
    }
}

std::string ActivityIndicatorView::dumpDescription() const { return animating_ ? "animating" : "stopped"; }

}  // namespace platform::ui
