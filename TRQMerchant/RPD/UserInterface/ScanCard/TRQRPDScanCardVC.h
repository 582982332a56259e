// Screen 8: the camera view of the card scanner the host app supplies
// (platform/ui/CardScannerRegistry.h), under the dimmed overlay with its
// clear window and an instruction text. The first card the scanner reads
// is handed, unchanged and unread, to the completion callback, and the
// screen pops itself, animated; later reads are ignored, so the callback
// runs at most once. Going back before a scan pops the screen without it.
//
// The flow coordinator gives it its callback (a
// std::shared_ptr<TRQRPDScanCardCompletionBlock>) as the showScreen()
// parameter; without one a scanned card is dropped and the screen still
// pops. The screen stays in portrait. Without a scanner in the host app
// the screen shows its text and no camera (the card form offers no scan
// then).
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardConstants.h"
#include "platform/ui/CardScannerView.h"

namespace platform::ui {
class Label;
}

class TRQRPDScanCardVC : public TRQRPDAbstractVC, public platform::ui::CardScannerViewDelegate {
public:
    // The scene of storyboard "TRQRPDScanCard": the scanner's camera view
    // (when the host supplies one) filling the view, the instruction label
    // above it.
    static std::shared_ptr<TRQRPDScanCardVC> instantiate();

    // A std::shared_ptr<TRQRPDScanCardCompletionBlock>.
    bool setScreenParameter(const std::any& params) override;
    const TRQRPDScanCardCompletionBlock& scanCardCompletionBlock() const { return scanCardCompletionBlock_; }
    void setScanCardCompletionBlock(TRQRPDScanCardCompletionBlock block) {
        scanCardCompletionBlock_ = std::move(block);
    }

    // Outlets (not owned).
    std::shared_ptr<platform::ui::CardScannerView> scanView() const { return scanView_.lock(); }
    void setScanView(const std::shared_ptr<platform::ui::CardScannerView>& view) { scanView_ = view; }
    std::shared_ptr<platform::ui::Label> lblAlignCardText() const { return lblAlignCardText_.lock(); }
    void setLblAlignCardText(const std::shared_ptr<platform::ui::Label>& label) { lblAlignCardText_ = label; }
    // The last card the scanner reported.
    const std::shared_ptr<const platform::ui::ScannedCard>& scanedCardInfo() const { return scanedCardInfo_; }

    // The base's, then setupScanView(), then the title.
    void viewDidLoad() override;
    // Records the page view, each time.
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    // The text, the scanner's settings and the overlay.
    void setupScanView();

    // The scanner's report: keeps the card, then cardScanCompletion().
    void cardScannerViewDidScanCard(platform::ui::CardScannerView& view,
                                    std::shared_ptr<const platform::ui::ScannedCard> card) override;
    // The first time: the callback with the card, then the pop.
    void cardScanCompletion();

private:
    TRQRPDScanCardCompletionBlock scanCardCompletionBlock_;
    std::weak_ptr<platform::ui::CardScannerView> scanView_;
    std::weak_ptr<platform::ui::Label> lblAlignCardText_;
    std::shared_ptr<const platform::ui::ScannedCard> scanedCardInfo_;
    bool completed_ = false;
};
