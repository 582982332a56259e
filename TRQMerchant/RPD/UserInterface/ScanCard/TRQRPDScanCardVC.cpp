/*
 * Builds the scanner screen in code and turns the scanner's delegate call into one callback and
 * one pop. The view loader creates the views and fills the outlets, viewDidLoad() then configures
 * them through setupScanView(), and a read card goes from cardScannerViewDidScanCard() to
 * cardScanCompletion(). The flag completed_ joins these steps: once set it is not cleared here, so
 * an instance serves a single scan.
 */
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDCardScanOverlayView.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/ui/CardScannerRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogTag = "TRQRPDScanCardVC";
constexpr double kLabelHeight = 60;

}  // namespace

std::shared_ptr<TRQRPDScanCardVC> TRQRPDScanCardVC::instantiate() {
    auto screen = std::make_shared<TRQRPDScanCardVC>();
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        auto& scanCard = static_cast<TRQRPDScanCardVC&>(controller);
        const auto bounds = ui::Screen::main().bounds();
        auto root = ui::View::create(bounds);
        // The registry may give no scanner. The outlet then stays empty, and setupScanView() stops
        // after setting the label's text.
        if (auto scanner = ui::CardScannerRegistry::makeScannerView()) {
            scanner->setFrame(ui::Rect(0, kLabelHeight, bounds.width(), bounds.height() - kLabelHeight));
            scanner->setAccessibilityIdentifier(kTRQRPDAccessibilityIDScanCardScanView);
            root->addSubview(scanner);
            // The outlet is a weak pointer, so it is the root's subview list that keeps the
            // scanner alive after the loader returns.
            scanCard.setScanView(scanner);
        } else {
            RemoteWarnLog(kLogTag, "load", "the host app supplies no card scanner; no camera view");
        }
        auto label = ui::Label::create({}, ui::Rect(0, 0, bounds.width(), kLabelHeight));
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier(kTRQRPDAccessibilityIDScanCardAlignCardLabel);
        root->addSubview(label);
        scanCard.setLblAlignCardText(label);
        return root;
    });
    return screen;
}

// An empty parameter is accepted and leaves the present callback alone. A value of another type is
// refused with false, also without a change, while a null pointer of the right type clears the
// callback.
bool TRQRPDScanCardVC::setScreenParameter(const std::any& params) {
    if (!params.has_value()) {
        return true;
    }
    const auto* block = std::any_cast<std::shared_ptr<TRQRPDScanCardCompletionBlock>>(&params);
    if (!block) {
        return false;
    }
    scanCardCompletionBlock_ = *block ? **block : TRQRPDScanCardCompletionBlock();
    return true;
}

void TRQRPDScanCardVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // The outlets are filled while the view loads, so they can be configured from here on but not
    // before.
    setupScanView();
    navigationItem()->setTitle(TRQUtils::localizedStringForKey("trq_rpd_scancard_title"));
}

void TRQRPDScanCardVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(std::string(kScanName)));
}

unsigned TRQRPDScanCardVC::supportedInterfaceOrientations() const { return ui::kInterfaceOrientationMaskPortrait; }

void TRQRPDScanCardVC::setupScanView() {
    if (const auto label = lblAlignCardText()) {
        label->setText(TRQUtils::localizedStringForKey("trq_rpd_scancard_aligncard_title"));
    }
    const auto scanner = scanView();
    if (!scanner) {
        return;
    }
    scanner->setClipsToBounds(true);
    scanner->layer().setBorderWidth(1.0);
    // This screen must already be owned by a shared_ptr here, since the delegate is made from its
    // own shared pointer.
    scanner->setDelegate(std::static_pointer_cast<ui::CardScannerViewDelegate>(sharedAs<TRQRPDScanCardVC>()));
    scanner->setHideLogo(true);
    scanner->setScanInstructions(std::string());
    scanner->setAllowFreelyRotatingCardGuide(false);
    scanner->setGuideColor(ui::Color::whiteColor());
    // The overlay starts at the scanner's present bounds; its flexible width and height and its
    // layout pass let it follow later size changes.
    auto overlay = TRQRPDCardScanOverlayView::create(scanner->bounds());
    overlay->setAccessibilityIdentifier(kTRQRPDAccessibilityIDScanCardOverlay);
    scanner->setScanOverlayView(overlay);
}

void TRQRPDScanCardVC::cardScannerViewDidScanCard(ui::CardScannerView& /*view*/,
                                                  std::shared_ptr<const ui::ScannedCard> card) {
    // The card is stored before the completed_ check, so a further read replaces scanedCardInfo_
    // even though its callback is not run. The stored card can therefore differ from the one
    // handed over.
    scanedCardInfo_ = std::move(card);
    cardScanCompletion();
}

void TRQRPDScanCardVC::cardScanCompletion() {
    if (completed_) {
        // The scanner may read the card again while the screen leaves; the
        // form takes one card.
        RemoteInfoLog(kLogTag, "scan", "a further scanned card after the first; ignored");
        return;
    }
    // Set before the callback runs, so that a scan reported from inside the callback is already
    // turned away.
    completed_ = true;
    // Popping may release the last owner of this screen.
    const auto keepAlive = sharedAs<TRQRPDScanCardVC>();
    if (scanCardCompletionBlock_) {
        scanCardCompletionBlock_(scanedCardInfo_);
    }
    const auto navigation = navigationController();
    // The callback runs first and may itself navigate. The pop is done only while this screen is
    // still on top, as otherwise it would remove a different screen.
    if (navigation && navigation->topViewController().get() == this) {
        navigation->popViewController(true);
    }
}
