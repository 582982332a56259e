// The legal-content screen's view model: the document's address, which
// document it is (for the title) and the caller's callback, run when the
// shopper leaves the screen so that the caller can prompt again.
//
// Thread safety: main thread only, like the screen it serves.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDLegalContentType.h"
#include "platform/foundation/URL.h"

class TRQRPDLegalContentVM : public TRQRPDBaseVM {
public:
    using CompletionHandler = std::function<void()>;

    // The designated factory: the base set-up, then the URL (none: the
    // screen shows its load-error alert), the type and the callback (may be
    // empty), then the title.
    static std::shared_ptr<TRQRPDLegalContentVM> initWithURL(std::optional<platform::URL> url,
                                                             TRQRPDLegalContentType legalContentType,
                                                             CompletionHandler completion);
    // Refused: throws platform::InternalException "Internal Exception".
    [[noreturn]] static std::shared_ptr<TRQRPDLegalContentVM> init();

    // Pops the screen (later, on the main queue), then runs the callback at
    // once when there is one.
    void performBackAction() override;

    const std::optional<platform::URL>& url() const { return url_; }
    void setUrl(std::optional<platform::URL> url) { url_ = std::move(url); }
    TRQRPDLegalContentType legalContentType() const { return legalContentType_; }
    void setLegalContentType(TRQRPDLegalContentType type) { legalContentType_ = type; }
    const CompletionHandler& completionHandler() const { return completionHandler_; }
    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    void setNavigationTitleText(std::string title) { navigationTitleText_ = std::move(title); }

protected:
    // The title: the terms' for terms and conditions, the privacy policy's
    // for every other type.
    void performDefaultInitialization() override;

private:
    friend class TRQRPDBaseVM;
    TRQRPDLegalContentVM(std::optional<platform::URL> url, TRQRPDLegalContentType legalContentType,
                         CompletionHandler completion);

    std::optional<platform::URL> url_;
    TRQRPDLegalContentType legalContentType_;
    CompletionHandler completionHandler_;
    std::string navigationTitleText_;
};
