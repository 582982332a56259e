/*
 * Runs a 3-D Secure step-up page in a web view and turns the page it ends on into a result for the
 * caller. Each navigation the web view asks about is judged by its URL alone: host first, then
 * last path component, then query parameters. One result object is shared by these steps and
 * rewritten on each navigation, while the caller receives copies through the main queue. The web
 * view has to be in place before the verification starts, otherwise the start itself reports an
 * error.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"

#include <vector>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URLEncoding.h"
#include "platform/ui/LayoutConstraint.h"

namespace ui = platform::ui;

namespace {

// Schemes are case-insensitive, so the text is lowered before comparing: "HTTPS" passes, "http"
// does not.
bool isHttps(const platform::URL& url) { return platform::text::lowercased(url.scheme()) == "https"; }

// Absent text, text that does not parse and a URL without a host all give nothing, which
// isTrustedOutcomePage() skips, so an unset address can match no page.
std::optional<std::string> hostOf(const std::optional<std::string>& urlText) {
    if (!urlText) {
        return std::nullopt;
    }
    const auto url = platform::URL::fromString(*urlText);
    const auto host = url ? url->host() : std::nullopt;
    return host ? std::optional(platform::text::lowercased(*host)) : std::nullopt;
}

// A missing parameter reads as empty text, which equals none of the expected values: the Switch
// page then leaves the verification running, the ZBK page fails it.
std::string valueOf(const std::map<std::string, std::string>& parameters, const char* name) {
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

// The server writes the word "null" for an id it does not have; passing that on would hand the
// caller a bogus id. An empty value is kept as it is.
std::optional<std::string> walletValueOf(const std::map<std::string, std::string>& parameters, const char* name) {
    const auto found = parameters.find(name);
    if (found == parameters.end() || found->second == kTRQRPD3DSNullText) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

std::shared_ptr<TRQRPD3DSVerificationHandler> TRQRPD3DSVerificationHandler::initWithContainer(
    const std::shared_ptr<ui::View>& container, TRQRPD3DSFlowType flowType, std::optional<std::string> checkout3DSUrl) {
    // The web view is loaded after construction because the delegate needs weak_from_this(), which
    // is empty until a shared_ptr owns the handler.
    std::shared_ptr<TRQRPD3DSVerificationHandler> handler(
        new TRQRPD3DSVerificationHandler(flowType, std::move(checkout3DSUrl)));
    // Without a container no web view exists, and perform3DSVerification() reports an error
    // instead of loading.
    if (container) {
        handler->loadWebView(container);
    }
    return handler;
}

TRQRPD3DSVerificationHandler::TRQRPD3DSVerificationHandler(TRQRPD3DSFlowType flowType,
                                                           std::optional<std::string> checkout3DSUrl)
    : checkout3DSUrl_(std::move(checkout3DSUrl)),
      rpd3DSflowType_(flowType),
      result_(TRQRPD3DSResult::initWith3DSFlowType(flowType)) {}

void TRQRPD3DSVerificationHandler::loadWebView(const std::shared_ptr<ui::View>& container) {
    auto contentController = ui::UserContentController::create();
    // Injected at document end because the script appends its viewport tag to the page's head,
    // which must exist by then.
    contentController->addUserScript({kTRQRPD3DSJsScript, ui::UserScript::InjectionTime::AtDocumentEnd, true});
    auto configuration = ui::WebViewConfiguration::create();
    configuration->setUserContentController(contentController);
    auto webView = ui::WebView::create({}, configuration);
    // Left on, the autoresizing mask would add constraints of its own that conflict with the edge
    // constraints below.
    webView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Passed weakly: the handler owns the web view, so an owning reference back would keep both
    // alive.
    webView->setNavigationDelegate(weak_from_this());
    // Must come before the constraints, since they tie the web view to its superview's edges.
    container->addSubview(webView);
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"webView", webView}};
    for (const char* format : {"H:|-0-[webView]-0-|", "V:|-0-[webView]-0-|"}) {
        container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, views));
    }
    webView_ = std::move(webView);
}

std::optional<platform::URL> TRQRPD3DSVerificationHandler::stepUpURL() const {
    if (!checkout3DSUrl_) {
        return std::nullopt;
    }
    auto url = platform::URL::fromString(*checkout3DSUrl_);
    if (!url || !isHttps(*url) || !url->host()) {
        return std::nullopt;
    }
    return url;
}

// The request is logged before the address is checked, so an attempt without a usable step-up page
// also leaves an entry.
std::optional<ui::WebRequest> TRQRPD3DSVerificationHandler::get3DSAuthorizationRequest() const {
    TRQRPDLogger::logInformation(
        {{kTRQRPD3DSLogFlowType, static_cast<std::uint64_t>(rpd3DSflowType_)}, {kLogFeature, kTRQRPD3DSLogFeature}},
        TRQRPDLoggerEvent::serviceRequest);
    const auto url = stepUpURL();
    if (!url) {
        return std::nullopt;
    }
    return ui::WebRequest(*url);
}

void TRQRPD3DSVerificationHandler::perform3DSVerification(ResultBlock resultBlock) {
    const auto request = get3DSAuthorizationRequest();
    // Stored before the check below, because the early error report needs the block too.
    resultBlock_ = std::move(resultBlock);
    if (!request || !webView_) {
        // Nothing to load: a missing or plain-text step-up page would leave
        // the shopper's challenge open to anyone on the way.
        result_->trqRPD3DSResult = TRQRPD3DSResultCode::error;
        report3dsResult(*result_);
        return;
    }
    webView_->load(*request);
}

void TRQRPD3DSVerificationHandler::decidePolicyForNavigationAction(
    ui::WebView& /*webView*/, const ui::NavigationAction& action,
    std::function<void(ui::NavigationActionPolicy)> decision) {
    const auto outcome = process3DSResultFromRedirectedURL(action.request.url);
    // The decision is given on every path, outcome pages included, so the web view is not left
    // waiting. The URL is judged first, and reporting follows after the answer.
    decision(ui::NavigationActionPolicy::Allow);
    if (outcome != TRQRPD3DSResultCode::continueVerification) {
        report3dsResult(*result_);
    }
}

// A page that fails before its content arrives ends the verification as an error; the platform's
// own error is not passed on.
void TRQRPD3DSVerificationHandler::didFailProvisionalNavigation(ui::WebView& /*webView*/,
                                                                const ui::WebNavigation& /*navigation*/,
                                                                const platform::Error& /*error*/) {
    result_->trqRPD3DSResult = TRQRPD3DSResultCode::error;
    report3dsResult(*result_);
}

// An outcome page counts only over https and on the step-up page's host or one of the two
// configured hosts. Without this check, any page along the way with a matching last path component
// could end the verification. Hosts must be equal as a whole, so a subdomain of a listed host does
// not match.
bool TRQRPD3DSVerificationHandler::isTrustedOutcomePage(const platform::URL& url) const {
    const auto host = url.host();
    if (!isHttps(url) || !host) {
        return false;
    }
    const auto& environment = TRVEnvironmentConfiguration::sharedInstance();
    const auto pageHost = platform::text::lowercased(*host);
    for (const auto& trusted :
         {hostOf(checkout3DSUrl_), hostOf(environment.walletHost()), hostOf(environment.fendrelHost())}) {
        if (trusted && *trusted == pageHost) {
            return true;
        }
    }
    return false;
}

TRQRPD3DSResultCode TRQRPD3DSVerificationHandler::process3DSResultFromRedirectedURL(const platform::URL& url) {
    // Encoded once more, the page's own escapes survive the parse, so the
    // values compare as the page's URL writes them.
    const auto encoded =
        platform::URL::fromString(platform::percentEncode(url.absoluteString(), platform::URLCharacterSet::fragment));
    auto outcome = TRQRPD3DSResultCode::continueVerification;
    // The host check takes the original URL; the encoded copy serves only for the page name and
    // parameters.
    if (encoded && isTrustedOutcomePage(url)) {
        const auto page = encoded->lastPathComponent();
        // Each outcome page counts only for its own flows: flow type 0 ends on the Switch page, 1
        // to 3 on the ZBK page. The other flow's page is treated as an intermediate one.
        const bool switchFlow = rpd3DSflowType_ == TRQRPD3DSFlowType::checkout;
        if (page == kTRQRPD3DSSwitchPage && switchFlow) {
            outcome = retrive3DSResultFromSwitch(parseURLQueryParameters(*encoded));
        } else if (page == kTRQRPD3DSZBKPage && !switchFlow) {
            outcome = retrive3DSResultFromZBK(parseURLQueryParameters(*encoded));
        } else if (page == kTRQRPD3DSNullText) {
            outcome = TRQRPD3DSResultCode::error;
        }
    }
    // Also written for intermediate pages, so the shared result holds continueVerification between
    // the start and the outcome.
    result_->trqRPD3DSResult = outcome;
    return outcome;
}

TRQRPD3DSResultCode TRQRPD3DSVerificationHandler::retrive3DSResultFromSwitch(
    const std::map<std::string, std::string>& parameters) {
    const auto status = valueOf(parameters, kTRQRPD3DSSwitchStatus);
    // A status that is neither "success" nor "failure", or is missing, keeps the verification
    // running. The comparison is case-sensitive.
    auto outcome = TRQRPD3DSResultCode::continueVerification;
    if (status == kTRQRPD3DSSwitchSuccess) {
        outcome = TRQRPD3DSResultCode::success;
    } else if (status == kTRQRPD3DSSwitchFailure) {
        outcome = TRQRPD3DSResultCode::failure;
    }
    logOutcome(status, kTRQRPD3DSLogSourceSwitch);
    return outcome;
}

TRQRPD3DSResultCode TRQRPD3DSVerificationHandler::retrive3DSResultFromZBK(
    const std::map<std::string, std::string>& parameters) {
    const auto success = valueOf(parameters, kTRQRPD3DSZBKSuccess);
    // Unlike the Switch page, this one is final whatever it says: anything but "true", even a
    // missing parameter, is a failure. The ids are read on success alone.
    auto outcome = TRQRPD3DSResultCode::failure;
    if (success == kTRQRPD3DSZBKSuccessValue) {
        outcome = TRQRPD3DSResultCode::success;
        if (auto id = walletValueOf(parameters, kTRQRPD3DSZBKPairingTransactionId)) {
            result_->pairingTransactionID = std::move(id);
        }
        if (auto id = walletValueOf(parameters, kTRQRPD3DSZBKTransactionId)) {
            result_->transactionId = std::move(id);
        }
    }
    logOutcome(success, kTRQRPD3DSLogSourceZBK);
    return outcome;
}

std::map<std::string, std::string> TRQRPD3DSVerificationHandler::parseURLQueryParameters(const platform::URL& url) {
    std::map<std::string, std::string> parameters;
    const auto items = TRQUtils::queryParametersFromURL(url);
    for (auto item = items.begin(); item != items.end(); ++item) {
        // Values that are not text are dropped and then read as missing parameters.
        if (item->is_string()) {
            parameters.emplace(item.key(), item->get<std::string>());
        }
    }
    return parameters;
}

void TRQRPD3DSVerificationHandler::report3dsResult(const TRQRPD3DSResult& result) {
    // The copy fixes the outcome at this moment, since a later navigation may rewrite the shared
    // result before the main queue runs. The captured owner keeps the handler alive until then.
    // Being asynchronous, the block runs after the current call has returned, even when the start
    // fails at once.
    platform::dispatchAsyncMain([self = shared_from_this(), copy = std::make_shared<TRQRPD3DSResult>(result)] {
        if (self->resultBlock_) {
            self->resultBlock_(copy);
        }
    });
}

// Logs the raw parameter text rather than the outcome derived from it, so an unexpected or empty
// value shows up in the log as received.
void TRQRPD3DSVerificationHandler::logOutcome(const std::string& status, const char* source) const {
    TRQRPDLogger::logInformation({{kLogStatus, status},
                                  {kTRQRPD3DSLogSource, source},
                                  {kTRQRPD3DSLogFlowType, static_cast<std::uint64_t>(rpd3DSflowType_)},
                                  {kLogFeature, kTRQRPD3DSLogFeature}},
                                 TRQRPDLoggerEvent::serviceResponse);
}
