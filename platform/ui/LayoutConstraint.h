// A layout constraint as a record: "first.attribute relation multiplier *
// second.attribute + constant". There is no layout engine; the records
// keep what screens install, activate, deactivate and change (a constant
// set to 0 collapses a row on the platform; here it is read back).
//
// A constraint holds its items weakly (the views own their constraints).
// It is active while installed on a view: addConstraint() on a view or
// setActive(true), which installs it on the items' nearest common ancestor.
//
// Thread-safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class View;

enum class LayoutAttribute {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    FirstBaseline = 12,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

inline constexpr float kLayoutPriorityRequired = 1000;
inline constexpr float kLayoutPriorityDefaultHigh = 750;
inline constexpr float kLayoutPriorityDefaultLow = 250;

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A new, inactive constraint. `second` is null for a constant size
    // (then `secondAttribute` is NotAnAttribute). REQUIRES: `first`.
    static std::shared_ptr<LayoutConstraint> create(const std::shared_ptr<View>& first, LayoutAttribute firstAttribute,
                                                    LayoutRelation relation, const std::shared_ptr<View>& second,
                                                    LayoutAttribute secondAttribute, double multiplier,
                                                    double constant);

    // The constraints of a visual-format string, inactive. Understood:
    // an optional "H:" or "V:"; "|" for the superview at either end; views
    // as "[name]" or with a size "[name(50)]", "[name(==50)]", "[name(>=50)]",
    // "[name(<=50)]"; connections "-N-", "-metric-", "-" (8 points) or none
    // (adjacent). "H:|-0-[v]-0-|" gives v.leading == superview.leading + 0
    // and superview.trailing == v.trailing + 0. A name missing from `views`,
    // a metric missing from `metrics`, "|" for a view without superview or
    // any other syntax throws InternalException ("NSInvalidArgumentException").
    static std::vector<std::shared_ptr<LayoutConstraint>> constraintsWithVisualFormat(
        const std::string& format, const std::map<std::string, double>& metrics,
        const std::map<std::string, std::shared_ptr<View>>& views);

    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    LayoutConstraint(ConstructorTag, const std::shared_ptr<View>& first, LayoutAttribute firstAttribute,
                     LayoutRelation relation, const std::shared_ptr<View>& second, LayoutAttribute secondAttribute,
                     double multiplier, double constant);
    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant) { constant_ = constant; }
    float priority() const { return priority_; }
    void setPriority(float priority) { priority_ = priority; }
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    bool isActive() const { return !owner_.expired(); }
    // Activating installs the constraint on the nearest common ancestor of
    // its items (the first item alone for a constant size); items without a
    // common ancestor throw InternalException. Deactivating uninstalls it.
    void setActive(bool active);
    // The view it is installed on; null while inactive.
    std::shared_ptr<View> owner() const { return owner_.lock(); }

    // "first.width == 250", "first.leading == second.leading + 8".
    std::string description() const;

private:
    friend class View;

    std::weak_ptr<View> first_;
    std::weak_ptr<View> second_;
    LayoutAttribute firstAttribute_;
    LayoutAttribute secondAttribute_;
    LayoutRelation relation_;
    double multiplier_;
    double constant_;
    float priority_ = kLayoutPriorityRequired;
    std::string identifier_;
    std::weak_ptr<View> owner_;
};

}  // namespace platform::ui
