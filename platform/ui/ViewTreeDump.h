// A text picture of a view tree, for failing tests and the example host:
// one line per view, indented two spaces per level, back to front:
//
//   Window frame=(0, 0, 375, 667) key
//     View frame=(0, 0, 375, 667) controller=SignInVC
//       Button frame=(16, 300, 343, 44) id="Button_SignIn_Continue" title="Continue" disabled
//
// Each line: the class, the frame, then when they apply: id, tag, hidden,
// alpha, no-interaction, first-responder, key (window), the controller
// whose root view it is, and the view's own description (texts, titles,
// states).
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>

namespace platform::ui {

class View;

std::string dumpViewTree(const std::shared_ptr<View>& root);

}  // namespace platform::ui
