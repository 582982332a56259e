// Finding views as a UI test does: by accessibility identifier, depth
// first, back to front, from a root (a window, or any view). Hidden views
// are found too; ask them whether they can be touched.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace platform::ui {

class View;

// The first view with `identifier` under (or at) `root`; null when none.
std::shared_ptr<View> findViewByAccessibilityIdentifier(const std::shared_ptr<View>& root, std::string_view identifier);
// All of them, in the same order.
std::vector<std::shared_ptr<View>> findViewsByAccessibilityIdentifier(const std::shared_ptr<View>& root,
                                                                      std::string_view identifier);

// The first such view that is a T; null when none is.
template <class T>
std::shared_ptr<T> findView(const std::shared_ptr<View>& root, std::string_view identifier) {
    for (const auto& view : findViewsByAccessibilityIdentifier(root, identifier)) {
        if (auto typed = std::dynamic_pointer_cast<T>(view)) {
            return typed;
        }
    }
    return nullptr;
}

}  // namespace platform::ui
