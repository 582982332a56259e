// A shopper as a short script of steps the host plays on the headless
// screens: wait for a screen, type into the field with an accessibility
// identifier through its change hook, end its editing, tap a button by its
// identifier, tap digits on the PIN pad, answer the alert or the biometric
// prompt, pass or fail the wallet's 3-D Secure page, read a message, tap
// the words of a link.
//
// The player runs on the main run loop: each step runs in a task of its
// own, after what the step before left on the main queue; a step whose view
// or screen is not there yet (the wallet's answer is on its way) is tried
// again every 50 ms for 15 seconds before the script fails. It prints each
// step that needs the shopper's eyes (an alert, a message) to `out`.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sandbox {
class WalletServer;
}

namespace merchanthost {

class ShopperAuthentication;

struct ShopperStep {
    enum class Kind {
        screen,         // wait until the screen on top is `target` (its class)
        type,           // type `text` into the field `target`
        typePasscode,   // type the passcode the wallet sent last (a new one) into `target`
        endEditing,     // end the editing of `target`
        tap,            // tap `target`
        pin,            // tap the digits of `text` on the PIN pad
        alert,          // answer the alert on screen with the action `text` (empty: its first)
        biometric,      // the next biometric prompt is approved (`pass`) or cancelled
        stepUp,         // follow the pass (`pass`) or fail link of the 3-D Secure page
        message,        // wait until the label `target` shows a message, and print it
        tapRow,         // tap the row `row` of section `section` of the table on the screen
        chooseCountry,  // open the card form's billing country picker and tap Done above it
        tapWords,       // tap the words `text` of the text view `target` (a link in it)
    };

    Kind kind;
    std::string target;
    std::string text;
    bool pass = true;
    std::size_t section = 0;
    std::size_t row = 0;

    static ShopperStep screen(std::string name) { return {Kind::screen, std::move(name), {}}; }
    static ShopperStep type(std::string field, std::string text) {
        return {Kind::type, std::move(field), std::move(text)};
    }
    static ShopperStep typePasscode(std::string field) { return {Kind::typePasscode, std::move(field), {}}; }
    static ShopperStep endEditing(std::string field) { return {Kind::endEditing, std::move(field), {}}; }
    static ShopperStep tap(std::string button) { return {Kind::tap, std::move(button), {}}; }
    static ShopperStep pin(std::string digits) { return {Kind::pin, {}, std::move(digits)}; }
    static ShopperStep alert(std::string action = {}) { return {Kind::alert, {}, std::move(action)}; }
    static ShopperStep biometric(bool approve) { return {Kind::biometric, {}, {}, approve}; }
    static ShopperStep stepUp(bool pass) { return {Kind::stepUp, {}, {}, pass}; }
    static ShopperStep message(std::string label) { return {Kind::message, std::move(label), {}}; }
    static ShopperStep tapRow(std::size_t section, std::size_t row) {
        return {Kind::tapRow, {}, {}, true, section, row};
    }
    static ShopperStep chooseCountry() { return {Kind::chooseCountry, {}, {}}; }
    static ShopperStep tapWords(std::string textView, std::string words) {
        return {Kind::tapWords, std::move(textView), std::move(words)};
    }
};

using ShopperScript = std::vector<ShopperStep>;

// What a step describes itself as, for the host's output.
std::string describe(const ShopperStep& step);

class ShopperScriptPlayer : public std::enable_shared_from_this<ShopperScriptPlayer> {
public:
    // `onEnd` hears once whether every step was played (true) or one failed
    // (false, after the reason went to `out`). `trustedCA`: the PEM the
    // shopper's browser trusts for the step-up page.
    ShopperScriptPlayer(std::ostream& out, sandbox::WalletServer& wallet, ShopperAuthentication& authentication,
                        std::string trustedCA);

    // Plays `script` from its first step; `onLook` (if any) runs before
    // each try of a step, where the shopper looks at the screen.
    // REQUIRES: the main thread.
    void play(ShopperScript script, std::function<void(bool)> onEnd, std::function<void()> onLook = nullptr);
    // Plays no further step; onEnd is not called.
    void stop() { stopped_ = true; }

private:
    enum class Result { done, notYet, failed };

    void playStep();
    Result run(const ShopperStep& step);
    Result typeInto(const std::string& identifier, const std::string& text);
    Result followStepUp(bool pass);
    Result chooseCountry();
    Result tapWords(const std::string& identifier, const std::string& words);
    void fail(const std::string& reason);

    std::ostream& out_;
    sandbox::WalletServer& wallet_;
    ShopperAuthentication& authentication_;
    std::string trustedCA_;
    ShopperScript script_;
    std::function<void(bool)> onEnd_;
    std::function<void()> onLook_;
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point stepStarted_;
    std::string lastProblem_;
    std::size_t passcodesUsed_ = 0;
    bool stopped_ = false;
};

}  // namespace merchanthost
