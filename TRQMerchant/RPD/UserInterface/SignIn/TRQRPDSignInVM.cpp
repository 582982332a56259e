/*
 * Checks what the shopper types, keeps it in one user detail and carries a sign-in through to the
 * passcode screen. performSignIn() first fetches the current legal versions, because the request
 * quotes them, then calls the service; the reply's token and passcode length are stored, and
 * either the server's or a local version comparison decides whether legal terms come first. The
 * isValid methods must run before it, since the request takes whatever they stored. If terms are
 * due, the caller is told so and the passcode screen is not opened here; performUpdateTnC() later
 * uses the token and instance id kept from that sign-in. State is changed on the main queue after
 * the service answers, and one flag keeps a second sign-in out until the first has ended.
 */
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"

#include <algorithm>
#include <any>
#include <charconv>
#include <utility>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPhoneProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Image.h"

namespace {

constexpr const char* kLogTag = "TRQRPDSignInVM";
constexpr const char* kSomethingWrongKey = "trq_rpd_error_something_wrong";

// Queues the work even when called on the main queue, so it runs after the current call has
// returned. Callers that touch the view model capture it weakly, as it may be gone by then.
void onMain(std::function<void()> work) { platform::DispatchQueue::main()->async(std::move(work)); }

// The service error of a sign-in that could not be made here.
TRVServiceError internalFailure(std::string message) {
    // Gives a missing locale, a missing service or a failed legal fetch the same form as a server
    // error, so the failure handler has one type to deal with.
    TRVServiceError error;
    error.code = kTRQRPDServiceInternalError;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.message = std::move(message);
    error.domain = TRQRPDServiceErrorDomain;
    return error;
}

// A locale that names something: an empty identifier is the root locale.
std::optional<platform::Locale> namedLocale(const std::optional<platform::Locale>& locale) {
    return locale && !locale->identifier().empty() ? locale : std::nullopt;
}

// Goes through namedLocale() as well, so text that names no locale ends as no value and the caller
// can use its own substitute.
std::optional<platform::Locale> localeOfIdentifier(const std::optional<std::string>& identifier) {
    if (!trqrpdmodel::hasValue(identifier)) {
        return std::nullopt;
    }
    return namedLocale(platform::Locale(*identifier));
}

// A null entry counts as unknown, so the search through a reply's document list needs no null
// check of its own.
bool isKnownLegalDoc(const std::shared_ptr<TRQRPDLegalDocInfo>& doc) {
    return doc && (doc->type == kTRQRPDLegalContentTermsOfService || doc->type == kTRQRPDLegalContentPrivacyPolicy);
}

// Lets the handlers read a null response as one with no fields set. The result is a reference to
// the caller's pointer or to the static one, so the caller's pointer must outlive it; a lambda
// that needs the reply later has to capture it by value.
const std::shared_ptr<const TRQRPDSignInWalletResponse>& orEmpty(
    const std::shared_ptr<const TRQRPDSignInWalletResponse>& response) {
    static const auto empty = std::make_shared<const TRQRPDSignInWalletResponse>();
    return response ? response : empty;
}

}  // namespace

// Works on a copy of the details, so typing here does not write to the caller's object. Null
// becomes an empty detail, which lets the other methods use userDetail_ without a check.
TRQRPDSignInVM::TRQRPDSignInVM(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                               bool shouldCreatePin)
    : signInFlowType_(signInFlowType),
      userDetail_(userDetails ? userDetails->copy() : std::make_shared<TRQRPDUserDetail>()),
      shouldCreatePin_(shouldCreatePin) {}

std::shared_ptr<TRQRPDSignInVM> TRQRPDSignInVM::init() {
    return initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, false);
}

std::shared_ptr<TRQRPDSignInVM> TRQRPDSignInVM::initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                       std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                       bool shouldCreatePin) {
    return make<TRQRPDSignInVM>(signInFlowType, std::move(userDetails), shouldCreatePin);
}

// The texts and the image are set before the masked name is read, so a settings store that is not
// set up costs only the name. Just InternalException is caught; another exception would pass
// through.
void TRQRPDSignInVM::performDefaultInitialization() {
    const auto text = [](const char* key) { return TRQUtils::localeProviderText(key); };
    texts_ = Texts{
        .navigationTitleText = text("trq_rpd_welcome_title"),
        .titleLabelText = text("trq_rpd_signin_title"),
        .btnContinueText = text("trq_rpd_signin_btn_title"),
        .btnForgotPasswordText = text("trq_rpd_signin_btn_forgot_password"),
        .emailOrMobileFieldPlaceholderText = text("trq_rpd_welcome_textfield_placeholder"),
        .passwordeFieldPlaceholderText = text("trq_rpd_signin_text_password_placeholder"),
        .alertYesText = text("trq_rpd_yes_btn_title"),
        .alertNoText = text("trq_rpd_no_btn_title"),
        .alertDeclineText = text("trq_rpd_terms_and_policy_decline_title"),
        .descriptionLabelText = text("trq_rpd_signin_label_description"),
        .descriptionLabelLinkText = text("trq_rpd_signin_label_description_link_text"),
        .walletSelectorText = text("trq_rpd_lbl_wallet_selector"),
        .walletSelectorLinkText = text("trq_rpd_lbl_wallet_selector_link"),
    };
    rightButtonImage_ = platform::ui::Image::named(kTRQRPDEditIcon, TRQRPDUtils::trqBundle());
    try {
        maskedUserName_ = TRQRPDUtils::retrieveMaskedUserName();
    } catch (const platform::InternalException&) {
        // Made before start-up registered the stores: no one is remembered.
        RemoteWarnLog(kLogTag, "performDefaultInitialization", "the settings store is not set up");
    }
}

// Works only while a shared_ptr owns the object, so it cannot be used in the constructor. Pending
// callbacks hold this weak pointer and so do not keep a closed screen's view model alive.
std::weak_ptr<TRQRPDSignInVM> TRQRPDSignInVM::weakSelf() {
    return std::static_pointer_cast<TRQRPDSignInVM>(shared_from_this());
}

// --- Validation

bool TRQRPDSignInVM::isValidEmail(const std::optional<std::string>& email, Message& validationErrMessage) {
    if (!TRQRPDFieldValidation::isValidEmail(email, validationErrMessage)) {
        return false;
    }
    // E-mail and phone number exclude each other: passing one check clears the other's value. The
    // request then names one user, and passcodeChannelIsEmail() can go by whether an e-mail is
    // present. A failed check returns earlier and leaves the last accepted user in place.
    userDetail_->setPhoneDetails(std::shared_ptr<const TRQRPDUserPhoneDetail>());
    userDetail_->email = email;
    return true;
}

bool TRQRPDSignInVM::isValidPhoneNumber(const std::optional<std::string>& phoneNumber,
                                        const std::shared_ptr<TRQRPDCountry>& selectedCountry,
                                        Message& validationErrMessage) {
    // The country, its phone properties and their fields may each be absent; every step passes the
    // gap on as no value instead of dereferencing null.
    const auto properties = selectedCountry ? selectedCountry->phoneProperties() : nullptr;
    const auto name = selectedCountry ? selectedCountry->name() : std::nullopt;
    const auto dialCode = properties ? properties->countryCode() : std::nullopt;
    // A number without the country it belongs to cannot be sent: no pattern
    // then, which the validator refuses with its message.
    const bool countryKnown = trqrpdmodel::hasValue(name) && trqrpdmodel::hasValue(dialCode);
    const auto pattern = countryKnown ? properties->regex() : std::nullopt;
    const auto allowLeadingZero = properties ? properties->allowLeadingZeroInternational() : std::nullopt;
    if (!TRQRPDFieldValidation::isValidPhoneNumber(phoneNumber, pattern, allowLeadingZero, validationErrMessage)) {
        return false;
    }
    userDetail_->email.reset();
    auto phone = std::make_shared<TRQRPDUserPhoneDetail>();
    phone->phoneNumber = phoneNumber;
    // The country's name comes first and the dial code follows without a separator: name "US" with
    // dial code "1" gives "US1". Both dereferences depend on the validator having refused the
    // missing pattern that an unknown country leads to.
    phone->countryCode = *name + *dialCode;
    userDetail_->setPhoneDetails(phone);
    return true;
}

// Unlike the user checks, a failure here overwrites the stored value with an empty password, so
// one accepted earlier cannot be sent after the field has changed to something invalid.
bool TRQRPDSignInVM::isValidPassword(const std::optional<std::string>& password, Message& validationErrMessage) {
    const bool valid = TRQRPDFieldValidation::isValidPassword(password, nullptr, validationErrMessage);
    userDetail_->password = valid ? *password : std::string();
    return valid;
}

// --- Continue

void TRQRPDSignInVM::performSignIn(SignInSuccess success, SignInFailure failure) {
    // A call during a running sign-in returns without calling either handler. The flag has to be
    // cleared on every path that ends a sign-in: failSignIn(), both endings of
    // handleSignInResponse() and the failed legal fetch after the reply.
    if (signInInProgress_) {
        return;
    }
    signInInProgress_ = true;
    // The locale remembered from an earlier sign-in goes before the merchant's configured one. One
    // with an empty identifier counts as absent in both places, so it cannot hide a usable second
    // choice.
    auto locale = namedLocale(TRQRPDUtils::retrieveUserRegisteredLocale());
    if (!locale) {
        const auto configuration = TRQMerchantSDKContext::context().configuration();
        locale = namedLocale(configuration ? configuration->locale() : std::nullopt);
    }
    const auto weak = weakSelf();
    // The failure is queued rather than called directly, so the caller's handler does not run
    // before performSignIn() has returned.
    if (!locale) {
        // No locale to fetch the legal versions for: nothing can be sent.
        onMain([weak, failure = std::move(failure)] {
            if (const auto self = weak.lock()) {
                self->failSignIn(failure, internalFailure(TRQUtils::localizedStringForKey(kSomethingWrongKey)));
            }
        });
        return;
    }
    // Kept for the check after the reply, which falls back to this locale when the server names no
    // language for the user.
    signInLocale_ = locale;
    TRQRPDLegalContentManager::fetchAEMVersionForLocale(
        *locale, true,
        [weak, success = std::move(success), failure = std::move(failure)](bool, std::optional<platform::Error> error) {
            // With the view model gone the answer is dropped and no handler is called.
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (error) {
                self->failSignIn(failure, internalFailure(error->localizedDescription()));
                return;
            }
            // The request is built only now because it reads the versions from the legal content
            // manager, which this fetch brings up to date.
            self->signInWithFetchedVersions(success, failure);
        });
}

void TRQRPDSignInVM::signInWithFetchedVersions(SignInSuccess success, SignInFailure failure) {
    const auto services = serviceCoordinator();
    if (!services) {
        failSignIn(failure, internalFailure(TRQUtils::localizedStringForKey(kSomethingWrongKey)));
        return;
    }
    const auto weak = weakSelf();
    // The answers come on the HTTP client's queue: everything they change
    // belongs to the main queue.
    services->signIn(
        setUpSignInWalletRequest(),
        [weak, success = std::move(success)](std::shared_ptr<const TRQRPDSignInWalletResponse> reply) {
            onMain([weak, success, reply = std::move(reply)] {
                if (const auto self = weak.lock()) {
                    // The typed password is dropped as soon as an answer arrives, whether success
                    // or failure, and before any handler runs. The request was given its own copy,
                    // so sending is not affected; another attempt needs isValidPassword() to store
                    // a password again.
                    self->userDetail_->password = std::string();
                    self->handleSignInResponse(reply, success);
                }
            });
        },
        [weak, failure = std::move(failure)](const TRVServiceError& error) {
            onMain([weak, failure, error] {
                if (const auto self = weak.lock()) {
                    self->userDetail_->password = std::string();
                    self->failSignIn(failure, error);
                }
            });
        });
}

void TRQRPDSignInVM::failSignIn(const SignInFailure& failure, const TRVServiceError& error) {
    // Cleared before the handler is called, so that the handler can start a new sign-in at once
    // instead of being ignored by the guard in performSignIn().
    signInInProgress_ = false;
    if (failure) {
        failure(error);
    }
}

std::shared_ptr<TRQRPDSignInWalletRequest> TRQRPDSignInVM::setUpSignInWalletRequest() {
    // One snapshot serves the whole request, so its fields come from the same reading of the
    // context even if that changes meanwhile.
    const auto context = TRQRPDServiceContext::context().snapshot();
    // A new sign-in gets a fresh random id for each request, while the other flows reuse the one
    // in the context. It is stored because performUpdateTnC() and the passcode screen must pass on
    // the same id that this request carried.
    merchantInstanceId_ = signInFlowType_ == TRQRPDSignInFlowType::newSignIn
                              ? std::optional<std::string>(platform::UUID::random().uuidString())
                              : context.merchantInstanceId;

    // These are the versions fetched just before by performSignIn(). They tell the server which
    // documents the shopper is dealing with, so calling this method without that fetch would send
    // whatever the manager held earlier.
    const auto& legal = TRQRPDLegalContentManager::sharedManager();
    auto aemDetails = std::make_shared<TRQRPDAEMDetails>();
    aemDetails->aemPrivacyPolicyVersion = legal.privacyPolicyVersion();
    aemDetails->aemTnCVersion = legal.termsOfUseVersion();
    if (const auto legalLocale = legal.legalContentLocale()) {
        aemDetails->aemLocale = legalLocale->identifier();
    }

    auto request = std::make_shared<TRQRPDSignInWalletRequest>();
    request->setAemDetails(std::move(aemDetails));
    // The number goes out as digits, and the typed one becomes that too; the
    // request sends a copy of its own, read on the HTTP client's queue while
    // this one may change on the main queue.
    userDetail_->trimPhoneNumberToDigits();
    request->setUserDetails(userDetail_->copy());
    // The stored wallet id is used only when the context has no wallet at all; a wallet in the
    // context decides the value even if its own id is absent.
    request->walletId = context.wallet ? context.wallet->walletId() : TRQUtils::getWalletID();
    request->merchantAppInstanceId = merchantInstanceId_;
    request->merchantCheckoutIdentifier = context.merchantCheckoutId;
    request->merchantName = context.merchantName;
    if (context.preferredLocale) {
        request->preferredLanguage = context.preferredLocale->identifier();
    }
    request->termsAndConditionsAccepted = context.isTermsAndConditionsAccepted;
    return request;
}

void TRQRPDSignInVM::handleSignInResponse(std::shared_ptr<const TRQRPDSignInWalletResponse> response,
                                          SignInSuccess handler) {
    // Off the main queue the method queues itself again and returns, so everything below runs on
    // the main queue. The sign-in answer is already there and goes straight on.
    if (!platform::DispatchQueue::main()->isCurrent()) {
        onMain([weak = weakSelf(), response = std::move(response), handler = std::move(handler)] {
            if (const auto self = weak.lock()) {
                self->handleSignInResponse(response, handler);
            }
        });
        return;
    }
    const auto& reply = orEmpty(response);
    auto& context = TRQRPDServiceContext::context();
    // The reply's endpoints are kept on the context's wallet, so a missing wallet is reset first
    // and then read again. performForgotPassword() later takes its page from the context's
    // endpoints.
    if (!context.wallet()) {
        TRQRPDServiceContext::resetWallet();
    }
    if (const auto wallet = context.wallet()) {
        wallet->setWalletServerEndPoints(reply->walletServerEndpoints);
    }
    // Both are overwritten even when the reply lacks them, so a token or length from an earlier
    // attempt cannot reach the passcode screen or the terms update.
    secureToken_ = reply->secureToken;
    otpLength_ = reply->stepUp ? reply->stepUp->length : std::nullopt;

    // Captures this directly because it is called only before this method returns. The later path
    // through the legal fetch uses a weak pointer instead. The flag is cleared first so the
    // handler may sign in again.
    const auto finish = [this, handler](bool legalAcceptanceRequired) {
        signInInProgress_ = false;
        if (handler) {
            handler(legalAcceptanceRequired);
        }
    };
    // There are two ways to find out whether terms are due. If the server has compared the
    // versions, its document list decides and no further fetch is made; otherwise the versions are
    // compared here after fetching those for the user's language.
    if (reply->agreementVersionData && reply->agreementVersionData->isVersionCheckPerformed) {
        // The server compared the versions: the documents it lists are the
        // ones to accept. One of no known type cannot be shown or accepted.
        const auto& docs = reply->legalDoc ? *reply->legalDoc : TRQRPDSignInWalletResponse::LegalDocs();
        // One known document is enough to ask for acceptance. A list holding only a null entry and
        // an unknown type counts as nothing to accept, and the passcode screen opens as it does
        // for an empty list.
        if (std::any_of(docs.begin(), docs.end(), isKnownLegalDoc)) {
            setLegalContentTypeWithLegalDocs(docs);
            finish(true);
        } else {
            showOTPScreen();
            finish(false);
        }
        return;
    }
    // The sign-in still counts as running during this second fetch, so further taps on Continue
    // are ignored until it ends. The passcode screen is opened before the handler hears that
    // nothing needs accepting.
    storeLocaleAndCheckTnCAccepanceRequiredForResponse(reply,
                                                       [weak = weakSelf(), handler](bool legalAcceptanceRequired) {
                                                           const auto self = weak.lock();
                                                           if (!self) {
                                                               return;
                                                           }
                                                           if (!legalAcceptanceRequired) {
                                                               self->showOTPScreen();
                                                           }
                                                           self->signInInProgress_ = false;
                                                           if (handler) {
                                                               handler(legalAcceptanceRequired);
                                                           }
                                                       });
}

void TRQRPDSignInVM::storeLocaleAndCheckTnCAccepanceRequiredForResponse(
    const std::shared_ptr<const TRQRPDSignInWalletResponse>& response, std::function<void(bool)> completion) {
    const auto& reply = orEmpty(response);
    // Even without a server-side comparison the reply may carry document links; they are stored
    // for legalContentURLForType(). The type set here may be replaced by
    // completeClientLegalCheck().
    if (reply->legalDoc) {
        setLegalContentTypeWithLegalDocs(*reply->legalDoc);
    }
    const auto& agreement = reply->agreementVersionData;
    auto language = localeOfIdentifier(agreement ? agreement->userPrefferedLanguage : std::nullopt);
    if (language) {
        TRQRPDUtils::persistUserRegisteredLocale(language);
    } else {
        // The user's language is unknown: the versions of the locale the
        // sign-in used stand for it, and nothing is remembered.
        language = signInLocale_;
    }
    const auto weak = weakSelf();
    // Ends the sign-in when the versions cannot be compared. The token and length are dropped
    // because the passcode step must not follow an unfinished legal check. The screen hears of it
    // through fetchAEMVersionFailureBlock_; the sign-in's own success and failure handlers are not
    // called.
    const auto fail = [weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->secureToken_.reset();
        self->otpLength_.reset();
        self->signInInProgress_ = false;
        if (self->fetchAEMVersionFailureBlock_) {
            self->fetchAEMVersionFailureBlock_();
        }
    };
    // Happens only if the reply names no language and no sign-in locale was stored, as when a
    // response is handled without performSignIn() before it. The failure is queued so that it
    // comes after the caller has returned.
    if (!language) {
        onMain(fail);
        return;
    }
    TRQRPDLegalContentManager::fetchAEMVersionForLocale(
        *language, true,
        [weak, fail, reply, completion = std::move(completion)](bool success, std::optional<platform::Error> error) {
            // Both a false result and an error end the sign-in, since comparing against versions
            // that were not fetched could wrongly skip or demand acceptance.
            if (!success || error) {
                fail();
                return;
            }
            if (const auto self = weak.lock()) {
                self->completeClientLegalCheck(reply, completion);
            }
        });
}

void TRQRPDSignInVM::completeClientLegalCheck(const std::shared_ptr<const TRQRPDSignInWalletResponse>& response,
                                              const std::function<void(bool)>& completion) {
    // Compares what the user accepted, as told by the server, with the versions the manager now
    // holds. A missing agreement or version is passed as empty text, leaving the decision to the
    // manager.
    const auto& agreement = response->agreementVersionData;
    const bool terms = TRQRPDLegalContentManager::tncAcceptanceRequiredVersion(
        agreement ? agreement->userAcceptedVersionTNC.value_or("") : "");
    const bool privacy = TRQRPDLegalContentManager::ppAcceptanceRequiredVersion(
        agreement ? agreement->userAcceptedVersionPrivacyPolicy.value_or("") : "");
    // The type says which documents to prompt for: terms due and privacy not gives
    // termsAndConditions and completes with true. If neither is due the type stays as it was,
    // which does no harm because completion receives false and no prompt follows.
    if (terms && privacy) {
        legalContentType_ = TRQRPDLegalContentType::both;
    } else if (terms) {
        legalContentType_ = TRQRPDLegalContentType::termsAndConditions;
    } else if (privacy) {
        legalContentType_ = TRQRPDLegalContentType::privacyPolicy;
    }
    if (completion) {
        completion(terms || privacy);
    }
}

void TRQRPDSignInVM::setLegalContentTypeWithLegalDocs(
    const std::vector<std::shared_ptr<TRQRPDLegalDocInfo>>& legalDocs) {
    for (const auto& doc : legalDocs) {
        if (!doc) {
            continue;
        }
        if (doc->type == kTRQRPDLegalContentTermsOfService) {
            legalContentType_ = TRQRPDLegalContentType::termsAndConditions;
            urlTermsOfService_ = doc->url;
        } else if (doc->type == kTRQRPDLegalContentPrivacyPolicy) {
            legalContentType_ = TRQRPDLegalContentType::privacyPolicy;
            urlPrivacyPolicy_ = doc->url;
        }
    }
    // The loop sets the type anew for each document, so the last one would win. With terms and
    // then privacy listed, both with links, it ends on privacyPolicy, and this test turns that
    // into both.
    if (trqrpdmodel::hasValue(urlTermsOfService_) && trqrpdmodel::hasValue(urlPrivacyPolicy_)) {
        legalContentType_ = TRQRPDLegalContentType::both;
    }
}

void TRQRPDSignInVM::performUpdateTnC(std::function<void()> success,
                                      std::function<void(const TRVServiceError& error)> failure) {
    // Needs the token and instance id stored by a completed sign-in, so it belongs after a reply
    // that asked for acceptance. The handlers are queued on the main queue and do not depend on
    // this view model still being alive.
    TRQRPDLegalContentManager::updateTnCWithSecureToken(
        secureToken_, merchantInstanceId_,
        [success = std::move(success)] {
            if (success) {
                onMain(success);
            }
        },
        [failure = std::move(failure)](const TRVServiceError& error) {
            if (failure) {
                onMain([failure, error] { failure(error); });
            }
        });
}

// --- The passcode screen

bool TRQRPDSignInVM::passcodeChannelIsEmail() const {
    // A remembered user is shown by masked name and types no user, so the channel comes from the
    // stored setting. The flow type is tested too because maskedUserName_ is not cleared by
    // resetSignInFlowType(); after a change to a new sign-in the typed e-mail or number has to
    // decide.
    if (trqrpdmodel::hasValue(maskedUserName_) && signInFlowType_ != TRQRPDSignInFlowType::newSignIn) {
        return TRQRPDUtils::retrieveIsEmail();
    }
    return trqrpdmodel::hasValue(userDetail_->email);
}

std::int64_t TRQRPDSignInVM::passcodeLength() const {
    // Zero stands for "no usable length", whatever the reason.
    if (!otpLength_) {
        return 0;
    }
    // Leading blanks and digits, as the wallet writes a number; anything
    // else, a negative or an oversized number is no length.
    const std::string& text = *otpLength_;
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), length);
    // Parsing stops at the first character that is not a digit: " 6" and "6 digits" both give 6,
    // while "abc" and "+6" fail and give 0. "-6" parses but is not positive, so it gives 0 as
    // well. This keeps the later cast to an unsigned number from turning a negative into a huge
    // length.
    return error == std::errc() && length > 0 ? length : 0;
}

// Sets whether this screen stays in the stack before asking for the next one, so the answer is
// ready when the coordinator changes screens. The token, instance id and length must already be
// stored, as they are handed over here.
void TRQRPDSignInVM::showOTPScreen() {
    // A root sign-in stays under the passcode screen; a pushed one leaves.
    shouldKeepInNavigationStack_ = !isPushInNavigationController_;
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::oneTimePasscode),
                                TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
                                    signInFlowType(), secureToken(), merchantInstanceId(), passcodeChannelIsEmail(),
                                    static_cast<std::uint64_t>(passcodeLength()), shouldCreatePin()));
    }
}

// --- The screen's other actions

void TRQRPDSignInVM::performForgotPassword() {
    const auto configured = TRQRPDServiceContext::context().walletServerEndPoints();
    // Without a wallet, the configured wallet's page.
    const auto endPoints = configured ? configured : std::make_shared<TRQRPDWalletServerEndPoints>();
    const auto url = endPoints->forgotPasswordUrl();
    // Without a host from this check nothing is opened and only a log entry is written. The
    // dereference of the URL further down relies on that early return.
    if (!TRQRPDWalletServerEndPoints::hostUrlFromURLString(url, nullptr)) {
        RemoteWarnLog(kLogTag, "performForgotPassword", "no https forgotten-password page to open");
        return;
    }
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::systemBrowser),
                                std::make_shared<std::string>(*url));
    }
}

std::optional<std::string> TRQRPDSignInVM::legalContentURLForType(TRQRPDLegalContentType type) const {
    switch (type) {
        case TRQRPDLegalContentType::termsAndConditions:
            return urlTermsOfService_;
        case TRQRPDLegalContentType::privacyPolicy:
            return urlPrivacyPolicy_;
        // Two documents have no single link, so the caller has to ask for one type at a time to
        // get a URL.
        case TRQRPDLegalContentType::both:
            break;
    }
    return std::nullopt;
}

void TRQRPDSignInVM::performLegalContentOperation(TRQRPDLegalContentType type,
                                                  LegalContentCompletion completionHandler) {
    const auto link = legalContentURLForType(type);
    // A missing link, or one that cannot be parsed, still opens the legal screen, which is then
    // given no URL and only the type.
    auto viewModel = TRQRPDLegalContentVM::initWithURL(link ? platform::URL::fromString(*link) : std::nullopt, type,
                                                       std::move(completionHandler));
    // The legal screen leaves through the coordinator that opened it.
    viewModel->setFlowCoordinator(flowCoordinator());
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::legalContent), std::move(viewModel));
    }
}

void TRQRPDSignInVM::performNavigateToRegistration() {
    // Registration starts from what was typed here, but for the password,
    // with this flow's coordinator.
    if (const auto& coordinator = flowCoordinator()) {
        // The password is removed from a copy, so the one held for this sign-in is untouched and
        // registration's changes to its detail's own fields do not come back here.
        auto typed = userDetail_ ? std::make_shared<TRQRPDUserDetail>(*userDetail_) : nullptr;
        if (typed) {
            typed->password.reset();
        }
        auto registration = TRQRPDRegistrationFeatureVM::initWithUserDetail(typed);
        registration->setFlowCoordinator(coordinator);
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::registration), std::move(registration));
    }
}

void TRQRPDSignInVM::performWalletSelectionInWeb() {
    // Set before the screen is requested, because this same view model is passed as the parameter
    // and the receiver can read the flag from it.
    lookingForAdditionalWallet_ = true;
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::webCheckoutFallback),
                                std::static_pointer_cast<TRQRPDSignInVM>(shared_from_this()));
    }
}

void TRQRPDSignInVM::performBackAction() {
    // A pushed screen normally just goes back. While the change button applies, or when this is
    // the root screen, back leaves for the merchant's app instead.
    if (isPushInNavigationController_ && !isChangeButtonRequired()) {
        TRQRPDBaseVM::performBackAction();
        return;
    }
    if (isAddFendrelPaymentMethod()) {
        auto& sdkContext = TRQMerchantSDKContext::context();
        // The merchant's completion is answered once.
        if (const auto handler = sdkContext.addPaymentMethodHandler()) {
            // Removed from the context before it is called, so a second back action, even one made
            // from inside the handler, finds nothing left to answer.
            sdkContext.setAddPaymentMethodHandler(nullptr);
            handler(nullptr, TRQUtils::errorForEntry(TRQErrors::kRegistrationNotCompleted));
        }
    }
    backToMerchantApp();
}

// --- Flow

void TRQRPDSignInVM::updateUserSelectedCountry(const std::shared_ptr<TRQRPDCountry>& country) {
    // The choice goes to the SDK-wide context rather than this object, so it outlasts the screen.
    TRQMerchantSDKContext::context().setUserSelectedCountry(country);
}

// Naming the base class calls its version even if a subclass overrides isExpressCheckoutEnabled().
bool TRQRPDSignInVM::isExpressCheckoutEnabledByMerchant() const { return TRQRPDBaseVM::isExpressCheckoutEnabled(); }

void TRQRPDSignInVM::resetSignInFlowType(TRQRPDSignInFlowType signInFlowType) {
    // Changing to a new sign-in deletes the remembered payment and wallet details, and does so
    // even if that flow was already set. The other flow types only change the field, so they can
    // be set without losing the remembered user.
    if (signInFlowType == TRQRPDSignInFlowType::newSignIn) {
        TRQRPDUtils::deleteAllPaymentAndWalletDetails();
    }
    signInFlowType_ = signInFlowType;
}

bool TRQRPDSignInVM::isChangeButtonRequired() const {
    // Every condition must hold: PIN authentication on, no PIN created yet, a wallet stored, and
    // not adding a payment method. Once a PIN has been created the result is false and back works
    // as usual on a pushed screen. performBackAction() depends on this as well, so a change here
    // also alters where back leads.
    return !isAddFendrelPaymentMethod() && isPinAuthenticationEnabled() && !TRQRPDUtils::retrieveIsPinCreated() &&
           TRQWalletPreferenceStore::store().getFirstWallet() != nullptr;
}
