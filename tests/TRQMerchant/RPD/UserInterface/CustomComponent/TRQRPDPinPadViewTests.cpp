/*
 * Tests a twelve-key pad that turns button taps into delegate calls: digits as text, delete and
 * the biometric key as calls of their own. The fixture points the library bundle at the test
 * resources, builds the pad and puts it in the window, where the shopper steps find its keys by
 * prefixed identifiers. One test connects the pad to a passcode row through a single object that
 * is the delegate of both, so a key travels from button to row and the completed passcode comes
 * back to the same object. Others cover the nib's outlets, the image and visibility of the
 * biometric key, and decoding from an archive.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using ::testing::ElementsAre;

constexpr const char* kPadId = "PinPadView_Test";

class RecordingPadDelegate : public TRQRPDPinPadViewDelegate {
public:
    // All three callbacks write to one list, so a test can check the order across different kinds
    // of key.
    void pinPadView(TRQRPDPinPadView&, const std::string& key) override { pressed.push_back(key); }
    void pinPadViewDidPressedDeleteKey(TRQRPDPinPadView&) override { pressed.push_back("delete"); }
    void pinPadViewDidPressedBiomatricKey(TRQRPDPinPadView&) override { pressed.push_back("biometric"); }
    std::vector<std::string> pressed;
};

// Forwards the pad's keys to a passcode row, as the PIN screen does.
class PadToPasscode : public TRQRPDPinPadViewDelegate, public TRQRPDPasscodeViewDelegate {
public:
    // The row is used without a null check, so it must be assigned before the pad can deliver a
    // key.
    void pinPadView(TRQRPDPinPadView&, const std::string& key) override { passcode->insertText(key); }
    void pinPadViewDidPressedDeleteKey(TRQRPDPinPadView&) override { passcode->deleteBackward(); }
    void passcodeView(TRQRPDPasscodeView&, const std::string& complete) override { reported.push_back(complete); }
    std::shared_ptr<TRQRPDPasscodeView> passcode;
    std::vector<std::string> reported;
};

// The pad's images come from the library's bundle.
class TRQRPDPinPadViewTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The library bundle is shared state outside the fixture. It is saved here and put back in
        // TearDown, so that later tests find the one they had.
        previousBundle_ = platform::Bundle::libraryBundle();
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
        pad = TRQRPDPinPadView::init();
        pad->setFrame({37, 380, 300, 320});
        pad->setAccessibilityIdentifier(kPadId);
        pad->setDelegate(delegate);
        window->addSubview(pad);
        // Lays the pad out once it has its frame, so tests can compare the container's frame with
        // the pad's bounds straight away.
        pad->layoutIfNeeded();
    }
    void TearDown() override {
        platform::Bundle::setLibraryBundle(previousBundle_);
        UITest::TearDown();
    }

    std::shared_ptr<TRQRPDPinPadView> pad;
    std::shared_ptr<RecordingPadDelegate> delegate = std::make_shared<RecordingPadDelegate>();

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
};

TEST_F(TRQRPDPinPadViewTest, TheNibGivesTwelveKeysWithTheDigitsAsTags) {
    // Zero comes first, so the position in the list is the digit and also the tag expected of that
    // key.
    const std::vector<std::shared_ptr<ui::Button>> digits = {
        pad->btnZero(), pad->btnOne(), pad->btnTwo(),   pad->btnThree(), pad->btnFour(),
        pad->btnFive(), pad->btnSix(), pad->btnSeven(), pad->btnEight(), pad->btnNine()};
    for (std::size_t digit = 0; digit < digits.size(); ++digit) {
        ASSERT_NE(digits[digit], nullptr) << digit;
        EXPECT_EQ(digits[digit]->tag(), static_cast<std::int64_t>(digit));
        EXPECT_TRUE(digits[digit]->isDescendantOf(*pad->containerView()));
    }
    ASSERT_NE(pad->btnDelete(), nullptr);
    ASSERT_NE(pad->btnBiomatric(), nullptr);
    // Ten digits, delete and the biometric key.
    EXPECT_EQ(pad->containerView()->subviews().size(), 12u);
    EXPECT_EQ(pad->containerView()->frame(), pad->bounds()) << "the container fills the pad";
}

TEST_F(TRQRPDPinPadViewTest, EveryKeyTellsTheDelegateWhatWasPressed) {
    // The biometric key starts disabled and would refuse the tap below; type 1 enables it.
    pad->setBiometricsType(1);
    for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Zero"}) {
        ASSERT_TRUE(shopper::tap(std::string("Button_") + name + "_" + kPadId)) << name;
    }
    ASSERT_TRUE(shopper::tap(std::string("Button_Delete_") + kPadId));
    // Tapped through the outlet, because this key is given no identifier for the shopper to look
    // up.
    EXPECT_TRUE(pad->btnBiomatric()->tap());
    EXPECT_THAT(delegate->pressed,
                ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "delete", "biometric"));

    // A delegate that implements none of the three, and none at all.
    pad->setDelegate(std::make_shared<TRQRPDPinPadViewDelegate>());
    EXPECT_TRUE(shopper::tap(std::string("Button_One_") + kPadId));
    pad->setDelegate({});
    // The tap still counts as delivered when there is no delegate to tell.
    EXPECT_TRUE(pad->btnDelete()->tap());
}

TEST_F(TRQRPDPinPadViewTest, TheIdentifierIsHandedToTheKeysButNotToTheBiometricKey) {
    EXPECT_EQ(pad->accessibilityIdentifier(), kPadId);
    EXPECT_EQ(pad->btnSeven()->accessibilityIdentifier(), std::string("Button_Seven_") + kPadId);
    EXPECT_EQ(pad->btnDelete()->accessibilityIdentifier(), std::string("Button_Delete_") + kPadId);
    EXPECT_EQ(pad->btnBiomatric()->accessibilityIdentifier(), "");
    // A later identifier renames the keys as well, with the prefix in front of the new value.
    pad->setAccessibilityIdentifier("Other");
    EXPECT_EQ(ui::findViewByAccessibilityIdentifier(window, "Button_Zero_Other"), pad->btnZero());
}

TEST_F(TRQRPDPinPadViewTest, TheBiometricKeyFollowsTheBiometryType) {
    struct Case {
        unsigned type;
        const char* image;  // nullptr: none
        bool shown;
    };
    // Only type 0 hides the key; type 3 leaves it visible and enabled without an image. The rows
    // run in turn on one pad, so the last row also shows that the image set for type 2 is cleared.
    const Case cases[] = {{0, nullptr, false}, {1, "touchid", true}, {2, "faceid", true}, {3, nullptr, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.type);
        pad->setBiometricsType(each.type);
        const auto key = pad->btnBiomatric();
        const auto image = key->image(ui::ControlState::Normal);
        if (each.image) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image, ui::Image::named(each.image, platform::Bundle::libraryBundle()));
            EXPECT_GT(image->size().width, 0) << "the bundle's file";
        } else {
            EXPECT_EQ(image, nullptr);
        }
        EXPECT_EQ(key->isEnabled(), each.shown);
        EXPECT_EQ(key->alpha(), each.shown ? 1 : 0);
        EXPECT_EQ(key->canReceiveTouches(), each.shown);
    }
}

TEST_F(TRQRPDPinPadViewTest, APlainPadStartsWithTheBiometricKeyHidden) {
    EXPECT_FALSE(pad->btnBiomatric()->isEnabled());
    EXPECT_EQ(pad->btnBiomatric()->alpha(), 0);
    // A disabled key reports the tap as refused, and the delegate hears nothing.
    EXPECT_FALSE(pad->btnBiomatric()->tap());
    EXPECT_TRUE(delegate->pressed.empty());
}

TEST_F(TRQRPDPinPadViewTest, KeysForwardedToFourBoxesReportEachCompletePinOnce) {
    auto forward = std::make_shared<PadToPasscode>();
    // The forwarding object owns the row and is also its delegate: keys go in through insertText
    // and the complete passcode returns through passcodeView.
    forward->passcode = TRQRPDPasscodeView::initWithFrame({40, 200, 295, 50});
    forward->passcode->setNumberOfFields(4);
    forward->passcode->setDelegate(forward);
    window->addSubview(forward->passcode);
    pad->setDelegate(forward);
    const auto press = [](const char* name) { return shopper::tap(std::string("Button_") + name + "_" + kPadId); };

    // The fifth press succeeds as a tap, but the row already holds four characters and ignores the
    // 9. Delete then frees one box, and Five completes "1235", the second report.
    for (const char* name : {"One", "Two", "Three", "Four", "Nine"}) {
        ASSERT_TRUE(press(name));
    }
    EXPECT_THAT(forward->reported, ElementsAre("1234")) << "the fifth key reports nothing";
    ASSERT_TRUE(press("Delete"));
    ASSERT_TRUE(press("Five"));
    EXPECT_THAT(forward->reported, ElementsAre("1234", "1235"));
}

TEST_F(TRQRPDPinPadViewTest, AnArchivedPadWithoutSubviewsLoadsTheNib) {
    // The empty subview list is what makes the decoded pad load its nib, and the outlets are set
    // as a result.
    auto decoded = TRQRPDPinPadView::initWithCoder({{0, 0, 300, 320}, {}});
    EXPECT_NE(decoded->btnOne(), nullptr);
    EXPECT_TRUE(ui::Nib::exists("TRQRPDPinPadView"));
    EXPECT_FALSE(decoded->btnBiomatric()->isEnabled()) << "the nib's biometric key starts hidden";
}

}  // namespace
