// Watches the 3-D Secure step-up page: builds a web view inside a container,
// loads the step-up URL in it and examines every page the web view is about
// to open. A page tells the outcome by its last path component and the
// flow type ("3dswidget" with "fdstatus" for flow type 0, the completion
// page with "success" and the wallet's ids for 1 to 3, a page named "null"
// for an error); a page that fails before it starts loading is an error.
// Every other page lets the verification go on ("continue"). Each outcome
// other than "continue" is reported, later on the main queue, to the
// result callback as a copy of the handler's one result object (so a
// reported result does not change under its receiver).
//
// Only pages loaded over https from the wallet's hosts (the configured
// wallet and content hosts) or the step-up URL's own host may tell an
// outcome: any other page counts as "continue", so a page elsewhere cannot
// end the verification. A step-up URL that is absent or not https is never
// loaded: the error is reported at once.
//
// Query values are compared in the escaped form they have in the page's
// URL; a later parameter of the same name replaces an earlier one and a
// parameter without a value removes the name.
//
// Thread-safety: main thread only; the web view calls its delegate there.
// A scheduled report keeps the handler alive until it has run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSResult.h"
#include "platform/ui/WebView.h"

class TRQRPD3DSVerificationHandler : public platform::ui::WebNavigationDelegate,
                                     public std::enable_shared_from_this<TRQRPD3DSVerificationHandler> {
public:
    using ResultBlock = std::function<void(const std::shared_ptr<TRQRPD3DSResult>& result)>;

    // Keeps the URL and flow type, makes the result and builds the web view
    // in `container` (none without a container).
    static std::shared_ptr<TRQRPD3DSVerificationHandler> initWithContainer(
        const std::shared_ptr<platform::ui::View>& container, TRQRPD3DSFlowType flowType,
        std::optional<std::string> checkout3DSUrl);

    TRQRPD3DSVerificationHandler(const TRQRPD3DSVerificationHandler&) = delete;
    TRQRPD3DSVerificationHandler& operator=(const TRQRPD3DSVerificationHandler&) = delete;

    const std::optional<std::string>& checkout3DSUrl() const { return checkout3DSUrl_; }
    TRQRPD3DSFlowType rpd3DSflowType() const { return rpd3DSflowType_; }
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<TRQRPD3DSResult>& result() const { return result_; }

    // Stores the callback and starts loading the step-up page; with no
    // https step-up URL (or no web view) reports the error instead.
    void perform3DSVerification(ResultBlock resultBlock);
    // Logs the start and answers the request for the step-up URL; nothing
    // when the URL is absent or not https.
    std::optional<platform::ui::WebRequest> get3DSAuthorizationRequest() const;

    // WebNavigationDelegate. Every page is allowed.
    void decidePolicyForNavigationAction(platform::ui::WebView& webView, const platform::ui::NavigationAction& action,
                                         std::function<void(platform::ui::NavigationActionPolicy)> decision) override;
    void didFailProvisionalNavigation(platform::ui::WebView& webView, const platform::ui::WebNavigation& navigation,
                                      const platform::Error& error) override;

    // The outcome `url` tells, written into the result.
    TRQRPD3DSResultCode process3DSResultFromRedirectedURL(const platform::URL& url);
    TRQRPD3DSResultCode retrive3DSResultFromSwitch(const std::map<std::string, std::string>& parameters);
    TRQRPD3DSResultCode retrive3DSResultFromZBK(const std::map<std::string, std::string>& parameters);
    static std::map<std::string, std::string> parseURLQueryParameters(const platform::URL& url);
    // Later, on the main queue: the callback (when set) gets a copy of `result`.
    void report3dsResult(const TRQRPD3DSResult& result);

private:
    TRQRPD3DSVerificationHandler(TRQRPD3DSFlowType flowType, std::optional<std::string> checkout3DSUrl);

    void loadWebView(const std::shared_ptr<platform::ui::View>& container);
    // Whether a page at `url` may tell the outcome.
    bool isTrustedOutcomePage(const platform::URL& url) const;
    std::optional<platform::URL> stepUpURL() const;
    void logOutcome(const std::string& status, const char* source) const;

    std::optional<std::string> checkout3DSUrl_;
    TRQRPD3DSFlowType rpd3DSflowType_;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<TRQRPD3DSResult> result_;
    ResultBlock resultBlock_;
};
