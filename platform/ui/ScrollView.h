// A scroll view: content larger than its frame, moved by the content
// offset (the bounds origin), with insets that keep content clear of bars
// and the keyboard. simulateScroll() is a person's drag.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;

// Every callback is optional. Held weakly.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});

    Point contentOffset() const { return bounds().origin; }
    // Moves the content; a change calls scrollViewDidScroll (and, when
    // animated, scrollViewDidEndScrollingAnimation after it).
    virtual void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }

    // A person drags the content to `offset`: refused (false) when the view
    // cannot receive touches or scrolling is off. Otherwise: will begin
    // dragging, the offset change (did scroll), did end dragging without
    // deceleration; true.
    bool simulateScroll(Point offset);

    std::string dumpDescription() const override;

private:
    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
};

}  // namespace platform::ui
