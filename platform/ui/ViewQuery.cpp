/*
 * Walks a view tree in pre-order, testing each view before its subviews, and gathers the matches
 * in one vector that every level of the recursion shares. The single-result search is the same
 * walk, cut short.
 */
#include "platform/ui/ViewQuery.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

void collect(const std::shared_ptr<View>& view, std::string_view identifier, bool firstOnly,
             std::vector<std::shared_ptr<View>>& found) {
    if (view->accessibilityIdentifier() == identifier) {
        found.push_back(view);
        if (firstOnly) {
            return;
        }
    }
    for (const auto& child : view->subviews()) {
        collect(child, identifier, firstOnly, found);
        // The vector starts out empty, so anything in it here came from a deeper call; each level
        // then stops in turn and the remaining siblings are not visited.
        if (firstOnly && !found.empty()) {
            return;
        }
    }
}

}  // namespace

std::shared_ptr<View> findViewByAccessibilityIdentifier(const std::shared_ptr<View>& root,
                                                        std::string_view identifier) {
    requireMainThread("findViewByAccessibilityIdentifier");
    std::vector<std::shared_ptr<View>> found;
    // A null root or an empty identifier skips the walk.
    if (root && !identifier.empty()) {
        collect(root, identifier, true, found);
    }
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<View>> findViewsByAccessibilityIdentifier(const std::shared_ptr<View>& root,
                                                                      std::string_view identifier) {
    requireMainThread("findViewsByAccessibilityIdentifier");
    std::vector<std::shared_ptr<View>> found;
    if (root && !identifier.empty()) {
        collect(root, identifier, false, found);
    }
    return found;
}

}  // namespace platform::ui
