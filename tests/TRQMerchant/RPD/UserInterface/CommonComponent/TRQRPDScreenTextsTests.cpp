// The express screens as a shopper first sees them, with the texts a
// merchant app reads: the library bundle's English file and the English and
// French files the content host serves. No label, title, placeholder, text
// view or alert may show a text key in place of its text.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewTreeDump.h"
#include "platform/ui/Window.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationScreenFixture.h"
#include "tests/TRQMerchant/TextFiles.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"

namespace {

namespace fs = std::filesystem;
namespace shopper = testsupport::shopper;

// One of the text files the suite runs with. The test name ends up in the generated test's name,
// so it must be unique in the list and made of letters, digits or underscores, as GoogleTest
// requires.
struct TextFile {
    const char* testName;
    fs::path path;
};

// GoogleTest finds this overload by argument lookup and prints the path for a parameter instead of
// the struct's raw bytes.
void PrintTo(const TextFile& file, std::ostream* out) { *out << file.path; }

// One screen the test opens, with the view model it is opened with.
struct Screen {
    const char* name;
    TRQRPDScreenType type;
    // A factory rather than a ready view model: the list is shared by every run of the test, and
    // each opening needs a fresh view model tied to that run's navigation.
    std::function<std::any(const std::shared_ptr<TRQRPDNavigation>&)> viewModel;
};

// The returned any holds exactly std::shared_ptr<ViewModel>, and an any_cast has to name that same
// type, so pass the pointer with the concrete type its screen expects, not as a pointer to a base.
template <class ViewModel>
std::any onCoordinator(std::shared_ptr<ViewModel> viewModel, const std::shared_ptr<TRQRPDNavigation>& navigation) {
    viewModel->setFlowCoordinator(navigation);
    return viewModel;
}

const std::vector<Screen>& screens() {
    // Sign-in comes first: it becomes the root the others are pushed on.
    static const std::vector<Screen> all = {
        {"sign-in", TRQRPDScreenType::signIn,
         [](const auto& navigation) { return onCoordinator(TRQRPDSignInFeatureVM::init(), navigation); }},
        {"registration", TRQRPDScreenType::registration,
         [](const auto& navigation) { return onCoordinator(TRQRPDRegistrationFeatureVM::init(), navigation); }},
        {"add card", TRQRPDScreenType::addCard,
         [](const auto& navigation) { return onCoordinator(TRQRPDAddCardVM::init(), navigation); }},
        {"account detected", TRQRPDScreenType::accountDetected,
         [](const auto& navigation) {
             // The only screen here whose view model is built from a user; the email is the one
             // field filled in.
             auto user = std::make_shared<TRQRPDUserDetail>();
             user->email = "ada@example.com";
             return onCoordinator(TRQRPDAccountDetectedVM::initWithUserDetail(user), navigation);
         }},
        {"one-time passcode", TRQRPDScreenType::oneTimePasscode,
         [](const auto& navigation) {
             return onCoordinator(
                 TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
                     TRQRPDSignInFlowType::newSignIn, std::string("token"), std::string("instance"), true, 6, false),
                 navigation);
         }},
        {"PIN", TRQRPDScreenType::pin,
         [](const auto& navigation) {
             return onCoordinator(
                 TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType::create, nullptr), navigation);
         }},
        {"select payment", TRQRPDScreenType::selectPayment,
         [](const auto& navigation) {
             return onCoordinator(TRQRPDSelectPaymentFeatureVM::initWithSecureToken("token"), navigation);
         }},
    };
    return all;
}

// The text keys anywhere in what the windows show (labels, titles,
// placeholders, text views, toolbars) and in the alert on screen.
std::set<std::string> keysOnScreen() {
    // Each piece is closed with a newline, which no key can contain, so the end of one text and
    // the start of the next never merge into a false key or hide a real one.
    std::string shown;
    for (const auto& window : shopper::windowsTopmostFirst()) {
        shown += platform::ui::dumpViewTree(window) + "\n";
    }
    if (const auto alert = shopper::presentedAlert()) {
        shown += alert->title() + "\n" + alert->message().value_or("") + "\n";
        for (const auto& title : alert->actionTitles()) {
            shown += title + "\n";
        }
    }
    // Group 1 demands the start of the text or a non-word character before the key, so
    // "trq_rpd_signout_btn_title" is found while the tail of "mytrq_title" is not. Group 2 is the
    // key alone.
    static const std::regex key(R"((^|[^A-Za-z0-9_])((trq|sdk|trv)_[A-Za-z0-9_]+))");
    std::set<std::string> keys;
    for (std::sregex_iterator match(shown.begin(), shown.end(), key), end; match != end; ++match) {
        keys.insert((*match)[2].str());
    }
    return keys;
}

class TRQRPDScreenTextsTest : public trqtest::RegistrationScreenFixture,
                              public ::testing::WithParamInterface<TextFile> {
protected:
    // The file as the device's cached English texts, read by a new locale
    // provider; the fixture puts the previous provider back.
    void useTexts() {
        // A fatal assertion in a helper leaves only the helper, so callers wrap this in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        const std::string texts = trqtest::readText(GetParam().path);
        ASSERT_FALSE(texts.empty()) << GetParam().path;
        // The path is en-US for the French file too: the device's language stays as it is and only
        // the texts behind it change. The file has to be in place before the new provider is made.
        platform::writeFileAtomically(platform::Sandbox::applicationSupport() / "Localization" / "en-US" / "en-US.json",
                                      texts);
        TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());
    }
};

TEST_P(TRQRPDScreenTextsTest, NoScreenShowsATextKey) {
    ASSERT_NO_FATAL_FAILURE(useTexts());
    // Findings are collected over all the screens, so one run reports every screen that shows a
    // key instead of stopping at the first.
    std::map<std::string, std::set<std::string>> keysByScreen;
    for (const auto& screen : screens()) {
        // Remembered before the next screen opens, and null while there is no root yet.
        const auto below = root() ? root()->topViewController() : nullptr;
        navigation_->showScreen(static_cast<std::int64_t>(screen.type), screen.viewModel(navigation_));
        testsupport::drainMain();
        const auto top = root() ? root()->topViewController() : nullptr;
        // A screen that failed to open would leave the previous one on top, and the scan below
        // would then pass for the wrong screen.
        ASSERT_TRUE(top && top != below) << screen.name << " did not open";
        if (auto keys = keysOnScreen(); !keys.empty()) {
            keysByScreen[screen.name] = std::move(keys);
        }
        // Done after the scan, which reads the alert as well. Left up, the alert would have its
        // texts counted against the next screen.
        if (const auto alert = shopper::presentedAlert()) {
            alert->dismiss(false);
            testsupport::drainMain();
        }
    }
    EXPECT_TRUE(keysByScreen.empty()) << ::testing::PrintToString(keysByScreen);
}

INSTANTIATE_TEST_SUITE_P(TextFiles, TRQRPDScreenTextsTest,
                         ::testing::Values(TextFile{"Bundle", trqtest::bundleTextFile()},
                                           TextFile{"DownloadedEnglish", trqtest::servedTextFile("en-US")},
                                           TextFile{"DownloadedFrench", trqtest::servedTextFile("fr-FR")}),
                         [](const ::testing::TestParamInfo<TextFile>& file) {
                             // The name becomes the last part of the full test name, as in
                             // TextFiles/TRQRPDScreenTextsTest.NoScreenShowsATextKey/Bundle.
                             return std::string(file.param.testName);
                         });

}  // namespace
