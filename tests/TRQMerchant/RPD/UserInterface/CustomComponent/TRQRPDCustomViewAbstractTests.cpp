/*
 * Checks a view that takes its content from a nib named by its subclass: the nib's first view
 * becomes a container that is pinned to the view's edges. The fixture registers a small nib under
 * the test subclass's name, counts how often it loads and removes it afterwards. The nib must be
 * registered before a view that needs it is made, because a missing one throws. The pins are read
 * after a layout pass, which is what installs them.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomViewAbstract.h"

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

namespace ui = platform::ui;
using ::testing::ElementsAre;

constexpr const char* kPanelNib = "TestPanelView";

// A nib-backed view of the tests' own, with one outlet.
class PanelView : public TRQRPDCustomViewAbstract {
public:
    // The base's make helper receives the concrete type, so the nib can be loaded once the object
    // is complete. During the base constructor a virtual call would not reach the nibName override
    // below.
    static std::shared_ptr<PanelView> initWithFrame(ui::Rect frame) { return makeWithFrame<PanelView>(frame); }
    static std::shared_ptr<PanelView> initWithCoder(const ui::ViewArchive& archive) {
        return makeWithCoder<PanelView>(archive);
    }
    std::optional<std::string> nibName() const override { return kPanelNib; }

    // The label belongs to the container's view tree, so the outlet holds it weakly and has to be
    // locked before use.
    std::weak_ptr<ui::Label> title;

protected:
    friend class TRQRPDCustomViewAbstract;
    using TRQRPDCustomViewAbstract::TRQRPDCustomViewAbstract;
};

class TRQRPDCustomViewAbstractTest : public uitest::UITest {
protected:
    void TearDown() override {
        ui::Nib::removeNib(kPanelNib);  // its factory counts into this fixture
        UITest::TearDown();
    }

    // The panel nib: a container holding a title label, then a second
    // top-level view that must not become the container.
    void registerPanelNib() {
        ui::Nib::registerNib(kPanelNib, [this](ui::Responder* owner) {
            ++loads;
            auto container = ui::View::create({0, 0, 100, 40});
            auto label = ui::Label::create("Pay");
            container->addSubview(label);
            // An owner of another type gets no outlet set, and the load still returns its views.
            if (auto* panel = dynamic_cast<PanelView*>(owner)) {
                panel->title = label;
            }
            return std::vector<std::shared_ptr<ui::View>>{container, ui::View::create()};
        });
    }

    // (first item, first attribute, second item, second attribute) of each
    // constraint.
    using Pin = std::tuple<ui::View*, ui::LayoutAttribute, ui::View*, ui::LayoutAttribute>;
    // A set leaves the order of the constraints out of the comparison. Equal pins fall together in
    // it, so it does not show duplicates.
    static std::set<Pin> pins(const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints) {
        std::set<Pin> out;
        for (const auto& c : constraints) {
            out.emplace(c->firstItem().get(), c->firstAttribute(), c->secondItem().get(), c->secondAttribute());
        }
        return out;
    }

    int loads = 0;
};

TEST_F(TRQRPDCustomViewAbstractTest, TheNibsFirstViewBecomesTheContainerPinnedToAllFourEdges) {
    registerPanelNib();
    auto panel = PanelView::initWithFrame({0, 0, 320, 60});
    window->addSubview(panel);
    const auto container = panel->containerView();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(loads, 1);
    EXPECT_THAT(panel->subviews(), ElementsAre(container)) << "only the first top-level view joins";
    EXPECT_FALSE(container->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(panel->isAccessibilityElement());
    ASSERT_NE(panel->title.lock(), nullptr) << "the owner's outlets connect";
    EXPECT_EQ(panel->title.lock()->superview(), container);

    panel->layoutIfNeeded();
    using A = ui::LayoutAttribute;
    auto* c = container.get();
    auto* p = panel.get();
    // The item order is part of each pin: leading and top run from the container to the panel,
    // trailing and bottom from the panel to the container. A pin written the other way round would
    // not match.
    const std::set<Pin> edges{{c, A::Leading, p, A::Leading},
                              {p, A::Trailing, c, A::Trailing},
                              {c, A::Top, p, A::Top},
                              {p, A::Bottom, c, A::Bottom}};
    EXPECT_EQ(pins(panel->customConstraints()), edges);
    EXPECT_EQ(panel->constraints(), panel->customConstraints()) << "installed on the view itself";
    for (const auto& constraint : panel->customConstraints()) {
        EXPECT_EQ(constraint->constant(), 0);
    }
    EXPECT_EQ(container->frame(), panel->bounds());

    // Another constraint pass replaces the pins instead of adding to them.
    const auto first = panel->customConstraints();
    panel->setFrame({0, 0, 375, 80});
    panel->setNeedsUpdateConstraints();
    panel->layoutIfNeeded();
    EXPECT_EQ(pins(panel->customConstraints()), edges);
    EXPECT_EQ(panel->constraints(), panel->customConstraints());
    // The old pins have to be switched off, not just left out of the list, or they would go on
    // taking part in the layout beside the new ones.
    for (const auto& old : first) {
        EXPECT_FALSE(old->isActive());
    }
    EXPECT_EQ(container->frame(), (ui::Rect{0, 0, 375, 80}));
}

TEST_F(TRQRPDCustomViewAbstractTest, ADecodedViewLoadsItsNibOnlyWhenItWasArchivedEmpty) {
    registerPanelNib();
    auto archived = ui::Label::create("Archived");
    // The archive already brings a subview, so the nib stays unloaded, there is no container and a
    // layout pass adds no pins.
    auto withSubviews = PanelView::initWithCoder({{0, 0, 320, 60}, {archived}});
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(withSubviews->containerView(), nullptr);
    EXPECT_THAT(withSubviews->subviews(), ElementsAre(archived));
    EXPECT_EQ(withSubviews->frame(), (ui::Rect{0, 0, 320, 60}));
    withSubviews->layoutIfNeeded();
    EXPECT_TRUE(withSubviews->constraints().empty());

    // With an empty archive the load count goes from 0 to 1 and the decoded view gets its
    // container, just as one made from a frame does.
    auto empty = PanelView::initWithCoder({{0, 0, 320, 60}, {}});
    EXPECT_EQ(loads, 1);
    ASSERT_NE(empty->containerView(), nullptr);
    EXPECT_THAT(empty->subviews(), ElementsAre(empty->containerView()));
    empty->layoutIfNeeded();
    EXPECT_EQ(empty->customConstraints().size(), 4u);
}

TEST_F(TRQRPDCustomViewAbstractTest, NoNibNameNoNibAndAMissingNibThrows) {
    // The base class used directly names no nib, so it stays an empty view and its layout pass has
    // no container to pin.
    auto plain = TRQRPDCustomViewAbstract::initWithFrame({0, 0, 10, 10});
    EXPECT_EQ(plain->containerView(), nullptr);
    EXPECT_TRUE(plain->subviews().empty());
    plain->layoutIfNeeded();
    EXPECT_TRUE(plain->customConstraints().empty());

    // A nib that is registered but holds no views is not an error; the view is just left without a
    // container.
    ui::Nib::registerNib(kPanelNib, [](ui::Responder*) { return std::vector<std::shared_ptr<ui::View>>{}; });
    auto fromEmptyNib = PanelView::initWithFrame({});
    EXPECT_EQ(fromEmptyNib->containerView(), nullptr);
    EXPECT_TRUE(fromEmptyNib->subviews().empty());

    // Now the name is given but nothing is registered under it, and creating the view throws
    // instead of leaving it empty.
    ui::Nib::removeNib(kPanelNib);
    EXPECT_THROW(PanelView::initWithFrame({}), platform::InternalException);
}

}  // namespace
