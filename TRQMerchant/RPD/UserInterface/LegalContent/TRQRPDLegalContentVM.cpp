/*
 * Supplies the legal-content screen with its document address, its title and the way out. The
 * factory stores the address, type and callback, performDefaultInitialization turns the type into
 * a localized title, and performBackAction ends the visit by running the base's action and then
 * the caller's callback.
 */
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"

#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"

std::shared_ptr<TRQRPDLegalContentVM> TRQRPDLegalContentVM::initWithURL(std::optional<platform::URL> url,
                                                                        TRQRPDLegalContentType legalContentType,
                                                                        CompletionHandler completion) {
    // The constructor leaves the title empty; performDefaultInitialization fills it and reads
    // legalContentType_, so it has to run on a constructed object.
    return make<TRQRPDLegalContentVM>(std::move(url), legalContentType, std::move(completion));
}

std::shared_ptr<TRQRPDLegalContentVM> TRQRPDLegalContentVM::init() {
    throw platform::InternalException("Internal Exception",
                                      "Use initWithURL(url, legalContentType, completion) to make the view model");
}

TRQRPDLegalContentVM::TRQRPDLegalContentVM(std::optional<platform::URL> url, TRQRPDLegalContentType legalContentType,
                                           CompletionHandler completion)
    : url_(std::move(url)), legalContentType_(legalContentType), completionHandler_(std::move(completion)) {}

void TRQRPDLegalContentVM::performDefaultInitialization() {
    // The title is worked out once from the current type; a later setLegalContentType does not
    // change it.
    navigationTitleText_ = TRQUtils::localizedStringForKey(
        legalContentType_ == TRQRPDLegalContentType::termsAndConditions ? "trq_rpd_terms_conditions_label"
                                                                        : "trq_rpd_legalContent_privacyPolicy_title");
}

void TRQRPDLegalContentVM::performBackAction() {
    TRQRPDBaseVM::performBackAction();
    // Nothing here remembers an earlier call, so a second one would run the callback again; the
    // screen keeps the back action to once.
    if (completionHandler_) {
        completionHandler_();
    }
}
