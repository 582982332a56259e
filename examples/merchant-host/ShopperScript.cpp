/*
 * Plays a list of user actions against the live interface, one step per task on the main run loop.
 * play() stores the script and posts playStep(), which calls run() for the current step and posts
 * itself again: soon after a step that worked, a little later for one that is not possible yet.
 * run() finds views by identifier across the windows and touches or types as a user would. A step
 * that stays impossible too long, or fails outright, ends the script through fail(). The end
 * callback hears true or false once, and no further step is posted.
 */
#include "ShopperScript.h"

#include "ShopperAuthentication.h"
#include "ShownScreen.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <utility>

#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/KeyInputView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletBrowser.h"
#include "sandbox/WalletServer.h"

namespace merchanthost {

namespace {

namespace ui = platform::ui;
using namespace std::chrono_literals;

// How long one step may stay impossible, counted from the moment it became the current step and
// not over the whole script. At one try every 50 ms that allows up to about 300 tries.
constexpr auto kStepPatience = 15s;
constexpr auto kRetryEvery = 50ms;

// The windows a shopper could touch, topmost first: the keyboard's (input
// views and accessory toolbars), then the application's from the highest
// level down.
std::vector<std::shared_ptr<ui::Window>> windowsTopmostFirst() {
    auto windows = ui::Application::shared().windows();
    // A stable sort leaves windows of equal level in the order the application lists them, so
    // lookups are repeatable.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() > b->windowLevel(); });
    // The keyboard's window goes in after the sort, so it comes first whatever its level. An
    // element of an input view is thus found before one with the same identifier in the
    // application.
    windows.insert(windows.begin(), ui::Keyboard::shared().window());
    return windows;
}

// The view with `identifier` a shopper could touch now; null when none.
std::shared_ptr<ui::View> findTouchable(const std::string& identifier) {
    for (const auto& window : windowsTopmostFirst()) {
        for (auto& view : ui::findViewsByAccessibilityIdentifier(window, identifier)) {
            // Several views may share an identifier, for example on a covered screen and on the
            // one above it. Views that take no touches are passed over and the search goes on,
            // instead of ending at the first match.
            if (view->canReceiveTouches()) {
                return std::move(view);
            }
        }
    }
    return nullptr;
}

// The label with `identifier` that shows text (labels take no touches);
// null when none does.
std::shared_ptr<ui::Label> findShownText(const std::string& identifier) {
    for (const auto& window : windowsTopmostFirst()) {
        for (const auto& view : ui::findViewsByAccessibilityIdentifier(window, identifier)) {
            // A label that is hidden or still empty does not count, so a message step keeps
            // waiting until the text has been filled in.
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view);
                label && !label->isHidden() && !label->text().empty()) {
                return label;
            }
        }
    }
    return nullptr;
}

// The alert presented over one of the windows, topmost first; null when none.
std::shared_ptr<ui::AlertController> presentedAlert() {
    for (const auto& window : windowsTopmostFirst()) {
        auto shown = window->rootViewController();
        // Follows the chain of presentations to its end, so an alert counts when it is the last
        // controller presented. A window without a root controller skips the loop, and the cast of
        // null gives null.
        while (shown && shown->presentedViewController()) {
            shown = shown->presentedViewController();
        }
        if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(shown)) {
            return alert;
        }
    }
    return nullptr;
}

bool touch(ui::View& view) {
    auto* control = dynamic_cast<ui::Control*>(&view);
    // A control must be enabled and accept the tap; other views get a plain simulated touch. False
    // means the touch had no taker, which the tap step treats as a reason to try again.
    return control ? control->isEnabled() && control->tap() : view.simulateTouch();
}

bool typeText(ui::View& view, const std::string& text) {
    // Typing is offered by three unrelated view types, so each is tried in turn. Any other view
    // gives false, the same answer as a refusal.
    if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
        return field->typeText(text);
    }
    if (auto* textView = dynamic_cast<ui::TextView*>(&view)) {
        return textView->typeText(text);
    }
    if (auto* keyInput = dynamic_cast<ui::KeyInputView*>(&view)) {
        return keyInput->typeText(text);
    }
    return false;
}

// The first visible table under `view`, depth first; null when none.
std::shared_ptr<ui::TableView> visibleTable(const std::shared_ptr<ui::View>& view) {
    // A hidden view ends the search for its whole subtree, so a table inside a hidden container is
    // not found.
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
        return table;
    }
    for (const auto& subview : view->subviews()) {
        if (auto table = visibleTable(subview)) {
            return table;
        }
    }
    return nullptr;
}

// The screen on top; null when no window shows one.
std::shared_ptr<ui::ViewController> screenOnTop() {
    const auto window = topWindow();
    return window ? shownController(*window) : nullptr;
}

// The PIN pad's key for `digit`.
std::string pinKey(char digit) {
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    // '7' - '0' is 7, which picks "Seven" and gives "Button_Seven_" followed by the pad's
    // identifier. The index is not checked, so the digit has to be '0' to '9'.
    return std::string("Button_") + names[digit - '0'] + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
}

// The web view of the 3-D Secure screen on top once its page has loaded.
std::shared_ptr<ui::WebView> loadedStepUpPage() {
    // Any missing link in the chain from screen to web view gives null, which the caller takes as
    // not loaded yet. An answer with a status other than 200 counts the same way.
    const auto screen = std::dynamic_pointer_cast<TRQRPD3DSVerificationVC>(screenOnTop());
    const auto handler = screen && screen->viewModel() ? screen->viewModel()->obj3DSVerificationHandler() : nullptr;
    const auto web = handler ? handler->webView() : nullptr;
    return web && !web->isLoading() && web->statusCode() == 200 ? web : nullptr;
}

}  // namespace

// The phrases for the log are worded to follow "cannot", as in "[shopper] cannot tap X: no such
// view to touch". Keep new ones in that form.
std::string describe(const ShopperStep& step) {
    switch (step.kind) {
        case ShopperStep::Kind::screen:
            return "wait for " + step.target;
        case ShopperStep::Kind::type:
            return "type into " + step.target;
        case ShopperStep::Kind::typePasscode:
            return "type the wallet's passcode into " + step.target;
        case ShopperStep::Kind::endEditing:
            return "end editing " + step.target;
        case ShopperStep::Kind::tap:
            return "tap " + step.target;
        case ShopperStep::Kind::pin:
            return "tap a PIN on the pad";
        case ShopperStep::Kind::alert:
            return step.text.empty() ? "answer the alert" : "answer the alert with \"" + step.text + "\"";
        case ShopperStep::Kind::biometric:
            return step.pass ? "approve the biometric prompt" : "cancel the biometric prompt";
        case ShopperStep::Kind::stepUp:
            return step.pass ? "pass the 3-D Secure page" : "fail the 3-D Secure page";
        case ShopperStep::Kind::message:
            return "read the message " + step.target;
        case ShopperStep::Kind::tapRow:
            return "tap row " + std::to_string(step.row) + " of section " + std::to_string(step.section);
        case ShopperStep::Kind::chooseCountry:
            return "choose the billing country";
        case ShopperStep::Kind::tapWords:
            return "tap \"" + step.text + "\" in " + step.target;
    }
    return "a step";
}

// The stream, the wallet and the authentication are kept as references and must outlive the
// player.
ShopperScriptPlayer::ShopperScriptPlayer(std::ostream& out, sandbox::WalletServer& wallet,
                                         ShopperAuthentication& authentication, std::string trustedCA)
    : out_(out), wallet_(wallet), authentication_(authentication), trustedCA_(std::move(trustedCA)) {}

void ShopperScriptPlayer::play(ShopperScript script, std::function<void(bool)> onEnd, std::function<void()> onLook) {
    script_ = std::move(script);
    onEnd_ = std::move(onEnd);
    onLook_ = std::move(onLook);
    next_ = 0;
    stopped_ = false;
    stepStarted_ = std::chrono::steady_clock::now();
    // Passcodes already in the outbox belong to earlier visits. If two are there now, a passcode
    // step waits for a third instead of typing an old one.
    passcodesUsed_ = wallet_.outbox().size();
    // Posting the first step lets play() return before anything happens, so onEnd is not called
    // from inside it. The player must be owned by a shared_ptr, or the weak pointer is empty and
    // nothing plays.
    platform::RunLoop::main().post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->playStep();
        }
    });
}

void ShopperScriptPlayer::playStep() {
    if (stopped_) {
        return;
    }
    // Runs before each try, retries included, and once more before the end is reported, so the
    // observer also sees the screen left by the last step.
    if (onLook_) {
        onLook_();
    }
    // Tested before running a step, so an empty script ends with success on its first turn.
    if (next_ == script_.size()) {
        if (onEnd_) {
            // The callback is cleared before it is called. It can therefore run once at most, and
            // it may call play() again without its new callback being wiped out.
            std::exchange(onEnd_, nullptr)(true);
        }
        return;
    }
    const auto result = run(script_[next_]);
    // run() has already reported the failure and called onEnd_, so nothing is posted and the
    // player goes quiet.
    if (result == Result::failed) {
        return;
    }
    // The clock restarts for the next step, and the old problem is dropped so that it cannot
    // appear in a later step's failure. Patience is checked after a try, so even a late step gets
    // at least one.
    if (result == Result::done) {
        ++next_;
        lastProblem_.clear();
        stepStarted_ = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - stepStarted_ > kStepPatience) {
        fail(describe(script_[next_]) + ": " + (lastProblem_.empty() ? "not possible" : lastProblem_) +
             " (the screen on top: " + shownScreenName() + ")");
        return;
    }
    // The next try runs after what this one left on the main queue.
    platform::RunLoop::main().postAfter(result == Result::done ? 10ms : kRetryEvery, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->playStep();
        }
    });
}

// A case returns notYet when the same step can be tried again without harm. A case that cannot be
// repeated calls fail() itself and returns failed, because playStep() then stops without a message
// of its own.
ShopperScriptPlayer::Result ShopperScriptPlayer::run(const ShopperStep& step) {
    switch (step.kind) {
        case ShopperStep::Kind::screen:
            // The problem is noted before the outcome is known, here and in other cases; it is
            // read when patience runs out and cleared when the step succeeds.
            lastProblem_ = "not shown";
            return shownScreenName() == step.target ? Result::done : Result::notYet;
        case ShopperStep::Kind::type:
            return typeInto(step.target, step.text);
        case ShopperStep::Kind::typePasscode: {
            const auto outbox = wallet_.outbox();
            // With three codes used and three in the outbox the step waits; a fourth lets it type
            // the newest. If two arrive together, the older one is skipped.
            if (outbox.size() <= passcodesUsed_) {
                lastProblem_ = "the wallet sent no new passcode";
                return Result::notYet;
            }
            const auto result = typeInto(step.target, outbox.back().code);
            if (result == Result::done) {
                // Marked as used after the typing succeeded. typeInto() often returns notYet
                // first, having only focused the field, and marking the code then would make the
                // next try wait for another one.
                passcodesUsed_ = outbox.size();
            }
            return result;
        }
        case ShopperStep::Kind::endEditing: {
            const auto view = findTouchable(step.target);
            lastProblem_ = view ? "it refused to end editing" : "no such view";
            return view && view->resignFirstResponder() ? Result::done : Result::notYet;
        }
        case ShopperStep::Kind::tap: {
            const auto view = findTouchable(step.target);
            lastProblem_ = view ? "it refused the tap" : "no such view to touch";
            return view && touch(*view) ? Result::done : Result::notYet;
        }
        case ShopperStep::Kind::pin:
            // All digits go in one task, each key looked up afresh. A retry would start from the
            // first digit again and append to those already on the pad, so a missing key ends the
            // script.
            for (const char digit : step.text) {
                const auto key = findTouchable(pinKey(digit));
                lastProblem_ = "the PIN pad takes no key";
                if (!key || !touch(*key)) {
                    // Keys already tapped stay tapped: a PIN is typed once.
                    fail(describe(step) + ": " + lastProblem_);
                    return Result::failed;
                }
            }
            return Result::done;
        case ShopperStep::Kind::alert: {
            const auto alert = presentedAlert();
            if (!alert) {
                lastProblem_ = "no alert on screen";
                return Result::notYet;
            }
            const auto titles = alert->actionTitles();
            // Without a text the first action is taken: titles "OK" and "Cancel" give "OK". With a
            // text, that exact title must exist.
            const std::string action = step.text.empty() && !titles.empty() ? titles.front() : step.text;
            out_ << "[shopper] the alert \"" << alert->alertTitle().value_or("") << "\": \""
                 << alert->message().value_or("") << "\"; the shopper taps \"" << action << "\"" << std::endl;
            if (!alert->tapAction(action)) {
                fail(describe(step) + ": the alert has no such action");
                return Result::failed;
            }
            return Result::done;
        }
        case ShopperStep::Kind::biometric:
            // This only queues the answer, so the step goes before the one that raises the prompt,
            // as in "returning-biometrics". It succeeds whether or not a prompt follows.
            authentication_.answerNext(step.pass);
            return Result::done;
        case ShopperStep::Kind::stepUp:
            return followStepUp(step.pass);
        case ShopperStep::Kind::message: {
            // The step checks that some text is shown and prints it, without comparing the
            // wording.
            const auto label = findShownText(step.target);
            if (!label) {
                lastProblem_ = "no message shown";
                return Result::notYet;
            }
            out_ << "[shopper] reads \"" << label->text() << "\"" << std::endl;
            return Result::done;
        }
        case ShopperStep::Kind::tapRow: {
            const auto screen = screenOnTop();
            // Takes the first visible table of the screen on top; rows are addressed by section
            // and row, with no identifier.
            const auto table = screen ? visibleTable(screen->view()) : nullptr;
            lastProblem_ = table ? "the row takes no tap" : "no table on the screen";
            return table && table->tapRow({step.section, step.row}) ? Result::done : Result::notYet;
        }
        case ShopperStep::Kind::chooseCountry:
            return chooseCountry();
        case ShopperStep::Kind::tapWords:
            return tapWords(step.target, step.text);
    }
    return Result::failed;
}

// Usually takes two tries: the first taps the field to focus it, the next finds it focused and
// types. A field that already has the focus is typed into at once.
ShopperScriptPlayer::Result ShopperScriptPlayer::typeInto(const std::string& identifier, const std::string& text) {
    const auto view = findTouchable(identifier);
    if (!view || !view->isKeyInput()) {
        lastProblem_ = "no field to type into";
        return Result::notYet;
    }
    if (!view->isFirstResponder()) {
        // A tap begins the editing; the typing goes in the next task.
        touch(*view);
        lastProblem_ = "the field did not begin editing on a tap";
        return Result::notYet;
    }
    // A refusal by a focused field ends the script immediately rather than after the full
    // patience.
    if (!typeText(*view, text)) {
        fail("type into " + identifier + ": the field refused the typing");
        return Result::failed;
    }
    return Result::done;
}

// Waiting is possible only until the page has loaded. After that the step starts navigating, which
// cannot be taken back, so each later problem fails the script.
ShopperScriptPlayer::Result ShopperScriptPlayer::followStepUp(bool pass) {
    const auto web = loadedStepUpPage();
    if (!web) {
        lastProblem_ = "no 3-D Secure page loaded";
        return Result::notYet;
    }
    std::smatch link;
    const std::string page = web->pageContent();
    // Expects id directly followed by href in the anchor, and captures the address between the
    // quotes. The page text is held in a variable because the match keeps iterators into it.
    const std::regex anchor(std::string("<a id=\"") + (pass ? "pass" : "fail") + "\" href=\"([^\"]+)\"");
    const auto linkURL =
        std::regex_search(page, link, anchor) ? platform::URL::fromString(link[1].str()) : std::nullopt;
    if (!linkURL) {
        fail("the 3-D Secure page has no " + std::string(pass ? "pass" : "fail") + " link");
        return Result::failed;
    }
    // The browser asks about the link, then about the page the wallet
    // redirects it to.
    web->simulateNavigation(*linkURL, ui::WebView::PageOutcome::StayLoading);
    sandbox::WalletBrowser browser(trustedCA_);
    const auto location = browser.open(linkURL->absoluteString());
    // Both a missing redirect and a location that does not parse leave this empty, and the message
    // then gives the browser's last status.
    const auto outcome = location ? platform::URL::fromString(*location) : std::nullopt;
    if (!outcome) {
        fail("the 3-D Secure link did not redirect (status " + std::to_string(browser.lastStatus()) + ")");
        return Result::failed;
    }
    // The web view is told of the redirect target as a finished navigation that was not a link
    // tap, which is how the screen learns the outcome.
    web->simulateNavigation(*outcome, ui::WebView::PageOutcome::Finish, std::nullopt, ui::NavigationType::Other);
    return Result::done;
}

// Works in two tries like typeInto(): the first focuses the field, the second confirms with the
// toolbar. No country is picked, so the one the picker already shows is accepted.
ShopperScriptPlayer::Result ShopperScriptPlayer::chooseCountry() {
    const auto form = std::dynamic_pointer_cast<TRQRPDCardEntryVC>(screenOnTop());
    const auto input = form ? form->inputFieldCountry() : nullptr;
    const auto field = input ? input->textField() : nullptr;
    if (!field) {
        lastProblem_ = "no card form with a country field on top";
        return Result::notYet;
    }
    if (!field->isFirstResponder()) {
        // The picker opens; Done goes in the next task.
        field->becomeFirstResponder();
        lastProblem_ = "the country field does not take the focus";
        return Result::notYet;
    }
    const auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(field->inputAccessoryView());
    // The last item of the toolbar is taken to be Done, by position and not by title. Items added
    // behind it would be tapped in its place.
    if (!toolbar || toolbar->items().empty() || !toolbar->items().back()->tap()) {
        fail("choose the billing country: no Done above the picker");
        return Result::failed;
    }
    return Result::done;
}

ShopperScriptPlayer::Result ShopperScriptPlayer::tapWords(const std::string& identifier, const std::string& words) {
    const auto view = std::dynamic_pointer_cast<ui::TextView>(findTouchable(identifier));
    // The conditional yields a temporary string, which the reference keeps alive to the end of the
    // function.
    const auto& text = view ? view->text() : std::string();
    const auto at = text.find(words);
    // Empty words would be found at position 0 and give an empty range that no point can hit, so
    // they are turned down here.
    if (!view || at == std::string::npos || words.empty()) {
        lastProblem_ = view ? "the text view does not show those words" : "no such text view to touch";
        return Result::notYet;
    }
    // find() counts bytes, while the view's character index is compared in UTF-16 units. In "Né?
    // Sign up" the words start at byte 5 but at unit 4, since é takes two bytes and one unit; the
    // range is then 4 up to, but not including, 11.
    const std::size_t first = platform::text::toUTF16(std::string_view(text).substr(0, at)).size();
    const std::size_t end = first + platform::text::toUTF16(words).size();
    // Where the shopper's finger finds the words: the first point of the
    // text container, row by row, whose character is one of them.
    const auto inset = view->textContainerInset();
    const auto bounds = view->bounds();
    // Scans the area inside the insets on a grid of 2 points, starting at 1. A glyph narrower than
    // that may be missed, but a neighbouring one of the same words will do.
    for (double y = 1; y < bounds.size.height - inset.top - inset.bottom; y += 2) {
        for (double x = 1; x < bounds.size.width - inset.left - inset.right; x += 2) {
            const auto index = view->characterIndexAt({x, y});
            if (index >= first && index < end) {
                // The scan works in container coordinates and the touch in view coordinates, so
                // the insets are added back: with insets of 8 and 5, container point (1, 1) is
                // touched at (6, 9) when 5 is the left one.
                if (!view->simulateTouch(ui::Point{x + inset.left, y + inset.top})) {
                    lastProblem_ = "the text view refused the tap";
                    return Result::notYet;
                }
                return Result::done;
            }
        }
    }
    // Reached when the text contains the words but no scanned point lies on them, for example
    // before layout; the step is tried again.
    lastProblem_ = "the words are not laid out in the view";
    return Result::notYet;
}

// Logs the reason and reports false. It posts nothing and leaves next_ alone, so the caller has to
// return without scheduling another try. A second call would log again but find no callback left.
void ShopperScriptPlayer::fail(const std::string& reason) {
    out_ << "[shopper] cannot " << reason << std::endl;
    if (onEnd_) {
        std::exchange(onEnd_, nullptr)(false);
    }
}

}  // namespace merchanthost
