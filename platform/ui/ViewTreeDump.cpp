/*
 * Walks a view tree depth first and appends to one string that the whole recursion shares. A
 * view's own line is written in full before its subviews', and these follow in the order
 * subviews() gives them.
 */
#include "platform/ui/ViewTreeDump.h"

#include <charconv>

#include "platform/ui/MainThread.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale: 0.5 gives "0.5". No double needs 32 characters, so the result is unchecked.
// It adds no terminator, hence the explicit end pointer.
std::string number(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void dump(const std::shared_ptr<View>& view, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += view->className() + " frame=" + describe(view->frame());
    if (!view->accessibilityIdentifier().empty()) {
        out += " id=\"" + view->accessibilityIdentifier() + "\"";
    }
    if (view->tag() != 0) {
        out += " tag=" + std::to_string(view->tag());
    }
    if (view->isHidden()) {
        out += " hidden";
    }
    if (view->alpha() < 1) {
        out += " alpha=" + number(view->alpha());
    }
    if (!view->isUserInteractionEnabled()) {
        out += " no-interaction";
    }
    if (view->isFirstResponder()) {
        out += " first-responder";
    }
    if (auto window = std::dynamic_pointer_cast<Window>(view); window && window->isKeyWindow()) {
        out += " key";
    }
    if (auto controller = view->viewController()) {
        // typeid of the dereferenced pointer names the object's dynamic class, so a subclass shows
        // under its own name.
        out += " controller=" + shortTypeName(typeid(*controller));
    }
    if (auto extra = view->dumpDescription(); !extra.empty()) {
        out += " " + extra;
    }
    out += "\n";
    for (const auto& child : view->subviews()) {
        dump(child, depth + 1, out);
    }
}

}  // namespace

std::string dumpViewTree(const std::shared_ptr<View>& root) {
    requireMainThread("dumpViewTree");
    std::string out;
    // A null root gives an empty string.
    if (root) {
        dump(root, 0, out);
    }
    return out;
}

}  // namespace platform::ui
