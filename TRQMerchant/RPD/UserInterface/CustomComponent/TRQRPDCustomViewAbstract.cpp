/*
 * Loads a view's content from a nib and keeps it filling the view. commonInit loads and adds the
 * container, then asks for a constraint pass; updateConstraints pins the container to all four
 * edges, and layoutSubviews sets the matching frame. Without a nib name or a loaded view there is
 * no container, and both later steps skip it.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomViewAbstract.h"

#include <map>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDBundleNibs.h"

namespace ui = platform::ui;

void TRQRPDCustomViewAbstract::commonInit() {
    customConstraints_.clear();
    const auto name = nibName();
    if (!name) {
        return;
    }
    setIsAccessibilityElement(false);
    auto objects = TRQRPDBundleNibs::loadNibNamed(*name, this);
    if (objects.empty() || !objects.front()) {
        return;
    }
    containerView_ = objects.front();
    // Otherwise constraints derived from the container's frame could conflict with the pins.
    containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(containerView_);
    setNeedsUpdateConstraints();
}

void TRQRPDCustomViewAbstract::updateConstraints() {
    // The previous pins are removed first, so repeated passes do not pile up duplicates.
    removeConstraints(customConstraints_);
    customConstraints_.clear();
    if (containerView_) {
        const std::map<std::string, std::shared_ptr<ui::View>> views{{"view", containerView_}};
        for (const char* format : {"H:|[view]|", "V:|[view]|"}) {
            auto pins = ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, views);
            customConstraints_.insert(customConstraints_.end(), pins.begin(), pins.end());
        }
        addConstraints(customConstraints_);
    }
    View::updateConstraints();
}

void TRQRPDCustomViewAbstract::layoutSubviews() {
    View::layoutSubviews();
    if (containerView_) {
        containerView_->setFrame(bounds());  // where the pinning constraints put it
    }
}
