/*
 * Builds constraint records, singly or from a visual-format string, and installs them on views.
 * FormatReader makes one left-to-right pass over the string, its helpers sharing the cursor at_,
 * and turns views, sizes and connections into create() calls. The records start inactive;
 * setActive(true) finds the view that contains both items and passes the record to its
 * addConstraint(), while setActive(false) goes back to the recorded owner. Malformed strings and
 * constraints that cannot be installed throw InternalException.
 */
#include "platform/ui/LayoutConstraint.h"

#include <cctype>
#include <charconv>
#include <set>

#include "platform/foundation/InternalException.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

constexpr double kStandardSpacing = 8;

// There is no default case, so a compiler can warn when an enumerator is added without a name; "?"
// covers values outside the enum.
const char* attributeName(LayoutAttribute attribute) {
    switch (attribute) {
        case LayoutAttribute::NotAnAttribute:
            return "none";
        case LayoutAttribute::Left:
            return "left";
        case LayoutAttribute::Right:
            return "right";
        case LayoutAttribute::Top:
            return "top";
        case LayoutAttribute::Bottom:
            return "bottom";
        case LayoutAttribute::Leading:
            return "leading";
        case LayoutAttribute::Trailing:
            return "trailing";
        case LayoutAttribute::Width:
            return "width";
        case LayoutAttribute::Height:
            return "height";
        case LayoutAttribute::CenterX:
            return "centerX";
        case LayoutAttribute::CenterY:
            return "centerY";
        case LayoutAttribute::LastBaseline:
            return "lastBaseline";
        case LayoutAttribute::FirstBaseline:
            return "firstBaseline";
    }
    return "?";
}

std::string number(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A small reader of visual-format strings.
class FormatReader {
public:
    FormatReader(const std::string& format, const std::map<std::string, double>& metrics,
                 const std::map<std::string, std::shared_ptr<View>>& views)
        : format_(format), metrics_(metrics), views_(views) {}

    // Alternates views and connections until the string ends or a closing "|" is read.
    // "H:|-4-[a]-[b(50)]" yields, in this order, a.leading == superview.leading + 4, b.leading ==
    // a.trailing + 8 and b.width == 50.
    std::vector<std::shared_ptr<LayoutConstraint>> read() {
        bool vertical = false;
        // Without a prefix the axis is horizontal and reading starts at index 0.
        if (format_.compare(0, 2, "H:") == 0) {
            at_ = 2;
        } else if (format_.compare(0, 2, "V:") == 0) {
            vertical = true;
            at_ = 2;
        }
        LayoutAttribute leading = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
        LayoutAttribute trailing = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
        LayoutAttribute size = vertical ? LayoutAttribute::Height : LayoutAttribute::Width;

        std::vector<std::shared_ptr<LayoutConstraint>> out;
        bool fromSuperview = peek('|');
        if (fromSuperview) {
            ++at_;
        }
        std::shared_ptr<View> previous;
        // A connection is read here only after an opening "|". Otherwise the string has to start
        // with "[", and the first view gets no leading constraint.
        std::optional<double> spacing = fromSuperview ? connection() : std::nullopt;
        while (true) {
            if (!peek('[')) {
                fail("expected a view");
            }
            auto [view, predicate] = viewTerm();
            // GCC 12 at -O2 reports the payload of an empty std::optional as
            // maybe uninitialized here (a known false positive of
            // -Wmaybe-uninitialized); value_or() reads it only when engaged.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
            if (previous) {
                // The later view is the first item, so a positive constant is a gap between the
                // two. A missing connection counts as 0: in "[a][b]" the views touch.
                out.push_back(LayoutConstraint::create(view, leading, LayoutRelation::Equal, previous, trailing, 1,
                                                       spacing.value_or(0)));
            } else if (fromSuperview) {
                out.push_back(LayoutConstraint::create(view, leading, LayoutRelation::Equal, superviewOf(view), leading,
                                                       1, spacing.value_or(0)));
            }
#pragma GCC diagnostic pop
            if (predicate) {
                out.push_back(LayoutConstraint::create(view, size, predicate->first, nullptr,
                                                       LayoutAttribute::NotAnAttribute, 1, predicate->second));
            }
            previous = view;
            // The string may stop right after a view, which leaves its trailing edge unpinned.
            // After a connection it must go on with "[" or "|".
            if (at_ == format_.size()) {
                break;
            }
            spacing = connection();
            if (peek('|')) {
                ++at_;
                // The superview is the first item here, again so that the constant is a positive
                // inset: "[v]-8-|" gives superview.trailing == v.trailing + 8.
                out.push_back(LayoutConstraint::create(superviewOf(view), trailing, LayoutRelation::Equal, view,
                                                       trailing, 1, spacing.value_or(0)));
                if (at_ != format_.size()) {
                    fail("text after the closing superview");
                }
                break;
            }
        }
        return out;
    }

private:
    // False at the end of the string, so callers need no bounds check of their own.
    bool peek(char c) const { return at_ < format_.size() && format_[at_] == c; }

    // Never returning is part of the contract: value() and viewTerm() use their lookup results
    // right after a failed check would have ended here.
    [[noreturn]] void fail(const std::string& why) const {
        throw InternalException("NSInvalidArgumentException",
                                "Unable to parse constraint format: " + why + "\n" + format_);
    }

    // Numbers are tried before metrics, so a metric named "8" is never looked up. The whole token
    // has to parse: "8pt" stops after the 8 and is therefore treated as a metric name.
    double value(const std::string& token) const {
        if (token.empty()) {
            fail("expected a number or metric");
        }
        double parsed = 0;
        auto result = std::from_chars(token.data(), token.data() + token.size(), parsed);
        if (result.ec == std::errc() && result.ptr == token.data() + token.size()) {
            return parsed;
        }
        auto metric = metrics_.find(token);
        if (metric == metrics_.end()) {
            fail("unknown metric '" + token + "'");
        }
        return metric->second;
    }

    // After "-": "N-", "metric-", or nothing before a view or "|" (standard
    // spacing). Without "-": adjacent.
    std::optional<double> connection() {
        if (!peek('-')) {
            return std::nullopt;
        }
        ++at_;
        // Only the "-" is consumed; the "[" or "|" stays for read() to handle.
        if (peek('[') || peek('|')) {
            return kStandardSpacing;
        }
        std::string token;
        // The token runs to the next "-", so a metric name cannot contain one and a distance
        // cannot be negative: "--8-" gives an empty token, which value() rejects.
        while (at_ < format_.size() && format_[at_] != '-') {
            token += format_[at_++];
        }
        if (!peek('-')) {
            fail("unterminated connection");
        }
        ++at_;
        return value(token);
    }

    // Expects at_ on the "[", which read() has checked, and leaves it just past the "]". The
    // predicate stays empty when the view has no size in parentheses.
    std::pair<std::shared_ptr<View>, std::optional<std::pair<LayoutRelation, double>>> viewTerm() {
        ++at_;  // '['
        std::string name;
        // The cast matters because isalnum() is undefined for negative char values, which bytes
        // above 127 can be.
        while (at_ < format_.size() &&
               (std::isalnum(static_cast<unsigned char>(format_[at_])) || format_[at_] == '_')) {
            name += format_[at_++];
        }
        auto found = views_.find(name);
        // A null view in the map is reported like a missing name, so the callers can use the
        // returned view without a check.
        if (name.empty() || found == views_.end() || !found->second) {
            fail("unknown view '" + name + "'");
        }
        std::optional<std::pair<LayoutRelation, double>> predicate;
        if (peek('(')) {
            ++at_;
            // No operator means equality. For "(>=50)" the relation becomes GreaterThanOrEqual,
            // at_ skips two characters and the token is "50". compare() shortens its range at the
            // end of the string, so a string ending after "(" reaches the "unterminated size"
            // failure.
            LayoutRelation relation = LayoutRelation::Equal;
            if (format_.compare(at_, 2, "==") == 0) {
                at_ += 2;
            } else if (format_.compare(at_, 2, ">=") == 0) {
                relation = LayoutRelation::GreaterThanOrEqual;
                at_ += 2;
            } else if (format_.compare(at_, 2, "<=") == 0) {
                relation = LayoutRelation::LessThanOrEqual;
                at_ += 2;
            }
            std::string token;
            while (at_ < format_.size() && format_[at_] != ')') {
                token += format_[at_++];
            }
            if (!peek(')')) {
                fail("unterminated size");
            }
            ++at_;
            predicate = std::make_pair(relation, value(token));
        }
        if (!peek(']')) {
            fail("expected ']'");
        }
        ++at_;
        return {found->second, predicate};
    }

    // Each "|" is resolved through the view next to it, so the opening and closing ones can stand
    // for different superviews.
    std::shared_ptr<View> superviewOf(const std::shared_ptr<View>& view) const {
        auto parent = view->superview();
        if (!parent) {
            fail("Unable to interpret '|' character, because the related view doesn't have a superview");
        }
        return parent;
    }

    // References, not copies: the format and both maps must outlive the reader, which
    // constraintsWithVisualFormat() ensures by using it within a single expression.
    const std::string& format_;
    const std::map<std::string, double>& metrics_;
    const std::map<std::string, std::shared_ptr<View>>& views_;
    std::size_t at_ = 0;
};

}  // namespace

// Public so that make_shared can call it, while the private ConstructorTag keeps outside code to
// create() and thus to shared ownership, which setActive() relies on.
LayoutConstraint::LayoutConstraint(ConstructorTag, const std::shared_ptr<View>& first, LayoutAttribute firstAttribute,
                                   LayoutRelation relation, const std::shared_ptr<View>& second,
                                   LayoutAttribute secondAttribute, double multiplier, double constant)
    : first_(first),
      second_(second),
      firstAttribute_(firstAttribute),
      secondAttribute_(secondAttribute),
      relation_(relation),
      multiplier_(multiplier),
      constant_(constant) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::create(const std::shared_ptr<View>& first,
                                                           LayoutAttribute firstAttribute, LayoutRelation relation,
                                                           const std::shared_ptr<View>& second,
                                                           LayoutAttribute secondAttribute, double multiplier,
                                                           double constant) {
    if (!first) {
        throw InternalException("NSInvalidArgumentException", "a constraint needs a first item");
    }
    return std::make_shared<LayoutConstraint>(ConstructorTag{}, first, firstAttribute, relation, second,
                                              secondAttribute, multiplier, constant);
}

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<View>>& views) {
    return FormatReader(format, metrics, views).read();
}

// Stops at the first constraint that throws; those before it stay active.
void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        constraint->setActive(true);
    }
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        constraint->setActive(false);
    }
}

void LayoutConstraint::setActive(bool active) {
    // Makes repeated calls harmless, and also guarantees that owner() is not null in the
    // deactivation branch below.
    if (active == isActive()) {
        return;
    }
    // Keeps this record alive during the call even if the view drops the last other reference to
    // it.
    auto self = shared_from_this();
    if (!active) {
        owner()->removeConstraint(self);
        return;
    }
    auto first = firstItem();
    auto second = secondItem();
    if (!first) {
        throw InternalException("NSGenericException", "Unable to activate a constraint whose item is gone");
    }
    std::shared_ptr<View> owner = first;
    if (second) {
        // Collects the first item and its superviews, then climbs from the second; the first match
        // is the nearest common ancestor. For siblings a and b under root the set is {a, root}, b
        // misses and root matches. Each item counts as its own ancestor, so a constraint between a
        // view and its superview goes on the superview.
        std::set<const View*> ancestors;
        for (auto v = first; v; v = v->superview()) {
            ancestors.insert(v.get());
        }
        owner = nullptr;
        for (auto v = second; v; v = v->superview()) {
            if (ancestors.count(v.get()) != 0) {
                owner = v;
                break;
            }
        }
        if (!owner) {
            throw InternalException("NSGenericException", "Unable to activate constraint " + description() +
                                                              " because its items have no common ancestor");
        }
    }
    owner->addConstraint(self);
}

std::string LayoutConstraint::description() const {
    // Indexed by the enum value plus one: LessThanOrEqual is -1 and picks "<=" at 0. The order
    // here must follow the enum's values.
    static const char* relations[] = {"<=", "==", ">="};
    auto first = firstItem();
    auto second = secondItem();
    std::string out = (first ? first->className() : std::string("(gone)")) + "." + attributeName(firstAttribute_) +
                      " " + relations[static_cast<int>(relation_) + 1] + " ";
    // The attribute tells a second item that has since been destroyed, printed as "(gone)", from a
    // constant size, which never had one.
    if (second || secondAttribute_ != LayoutAttribute::NotAnAttribute) {
        out += (second ? second->className() : std::string("(gone)")) + "." + attributeName(secondAttribute_);
        if (multiplier_ != 1) {
            out += " * " + number(multiplier_);
        }
        // The constant is printed even when it is 0, and a negative one keeps its sign after the
        // plus: "+ -8".
        out += " + " + number(constant_);
    } else {
        out += number(constant_);
    }
    return out;
}

}  // namespace platform::ui
