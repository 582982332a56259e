/*
 * Keeps the typed passcode and mirrors it into a row of secure boxes. Keyboard input, deletions
 * and assignments in code go through setPasscode(), which limits the length, stores the text and
 * calls refreshBoxes(). That refresh repaints the boxes and, when the length equals the number of
 * boxes, calls the delegate. Changing the number of boxes rebuilds the row first and then sets the
 * passcode again, so the new boxes are filled and completion is checked against the new count.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"

#include <map>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadViewConstants.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextClusters.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kStackViewKey = "StackView";
// Not empty, because a secure field without text would show no dot.
constexpr const char* kEmptyBoxText = "*";

}  // namespace

template <class Make>
std::shared_ptr<TRQRPDPasscodeView> TRQRPDPasscodeView::make(ui::Rect frame, Make decode) {
    std::shared_ptr<TRQRPDPasscodeView> view(new TRQRPDPasscodeView(frame));
    // Decoding comes before the set-up, so the stack is added after any archived subviews.
    decode(*view);
    view->commonInit();
    return view;
}

std::shared_ptr<TRQRPDPasscodeView> TRQRPDPasscodeView::initWithFrame(ui::Rect frame) {
    return make(frame, [](TRQRPDPasscodeView&) {});
}

std::shared_ptr<TRQRPDPasscodeView> TRQRPDPasscodeView::initWithCoder(const ui::ViewArchive& archive) {
    return make(archive.frame, [&archive](TRQRPDPasscodeView& view) { view.decodeArchive(archive); });
}

void TRQRPDPasscodeView::commonInit() {
    // These setters refresh before the stack exists, which is why refreshBoxes() tests stackView_
    // for null. No delegate is set yet, so nothing is reported.
    setPasscode("");
    setHighlightColor(ui::Color::darkGrayColor());
    setNormalColor(ui::Color::lightGrayColor());

    stackView_ = std::make_shared<ui::StackView>();
    stackView_->setAxis(ui::StackView::Axis::Horizontal);
    stackView_->setAlignment(ui::StackView::Alignment::Fill);
    stackView_->setDistribution(ui::StackView::Distribution::FillEqually);
    stackView_->setSpacing(kTRQRPDPasscodeBoxSpacing);
    // Touches pass through the stack to this view, whose touchesBegan() takes the keyboard focus.
    stackView_->setUserInteractionEnabled(false);
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(stackView_);
    // The key has to match the name inside the brackets of the format strings below.
    const std::map<std::string, std::shared_ptr<ui::View>> views{{kStackViewKey, stackView_}};
    for (const char* format : {"H:|[StackView]|", "V:|[StackView]|"}) {
        auto pins = ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, views);
        stackConstraints_.insert(stackConstraints_.end(), pins.begin(), pins.end());
    }
    addConstraints(stackConstraints_);
}

void TRQRPDPasscodeView::setPasscode(std::optional<std::string> passcode) {
    std::string text = passcode ? std::move(*passcode) : std::string();
    if (hasBoxes() && platform::text::length16(text) > static_cast<std::size_t>(numberOfFields_)) {
        // With 6 boxes, a 7-unit text is cut to 5, so an overlong text never counts as complete;
        // exactly 6 units are kept. With one box the cut leaves nothing.
        text = platform::text::substring16(text, {0, static_cast<std::size_t>(numberOfFields_ - 1)});
    }
    passcode_ = std::move(text);
    refreshBoxes();
}

void TRQRPDPasscodeView::setNumberOfFields(std::int32_t count) {
    numberOfFields_ = count < 2 ? 1 : count;
    rebuildBoxes();
    // Passes a copy of the stored text, so the move inside setPasscode() cannot empty it early. If
    // its length equals the new count, the delegate is called from here.
    setPasscode(passcode_);
}

void TRQRPDPasscodeView::setHighlightColor(ui::Color color) {
    highlightColor_ = std::move(color);
    refreshBoxes();
}

void TRQRPDPasscodeView::setNormalColor(ui::Color color) {
    normalColor_ = std::move(color);
    refreshBoxes();
}

void TRQRPDPasscodeView::setKeyInputEnabled(bool enabled) {
    // Cleared before resigning, so canBecomeFirstResponder() already refuses if focus is requested
    // meanwhile.
    keyInputEnabled_ = enabled;
    if (!enabled && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TRQRPDPasscodeView::insertText(std::string_view text) {
    if (!keyInputEnabled_) {
        return;
    }
    // Only the length before the insertion is tested. With 6 boxes and 5 characters typed,
    // inserting "67" makes 7 units, which setPasscode() cuts back to the first 5.
    if (!hasBoxes() || platform::text::length16(passcode_) < static_cast<std::size_t>(numberOfFields_)) {
        setPasscode(passcode_ + std::string(text));
        setNeedsDisplay();
    }
}

void TRQRPDPasscodeView::deleteBackward() {
    if (!keyInputEnabled_) {
        return;
    }
    if (!passcode_.empty()) {
        // Finds the start of the last whole cluster, so a character made of several UTF-16 units
        // is removed in one press.
        const auto last = ui::clusterRangeBefore(passcode_, platform::text::length16(passcode_));
        setPasscode(platform::text::substring16(passcode_, {0, last.location}));
    }
    setNeedsDisplay();
}

void TRQRPDPasscodeView::touchesBegan(ui::Point /*point*/) { becomeFirstResponder(); }

void TRQRPDPasscodeView::layoutSubviews() {
    KeyInputView::layoutSubviews();
    if (stackView_) {
        stackView_->setFrame(bounds());  // where the pinning constraints put it
    }
}

std::string TRQRPDPasscodeView::dumpDescription() const {
    // The count only: the passcode itself is a secret.
    std::string out =
        "typed=" + std::to_string(platform::text::length16(passcode_)) + " boxes=" + std::to_string(numberOfFields_);
    if (auto base = KeyInputView::dumpDescription(); !base.empty()) {
        out += " " + base;
    }
    return out;
}

void TRQRPDPasscodeView::rebuildBoxes() {
    // Loops over a copy because removing a box changes the stack's own list.
    for (const auto& box : std::vector<std::shared_ptr<ui::View>>(stackView_->arrangedSubviews())) {
        stackView_->removeArrangedSubview(box);
        box->removeFromSuperview();
    }
    for (std::int32_t i = 0; i < numberOfFields_; ++i) {
        auto box = ui::TextField::create();
        box->setTextAlignment(ui::TextAlignment::Center);
        // A box must not take touches or focus itself, since typing belongs to the passcode view.
        box->setUserInteractionEnabled(false);
        box->setSecureTextEntry(true);
        box->setFont(ui::Font::systemFont(kTRQRPDPasscodeBoxFontSize));
        stackView_->addArrangedSubview(box);
    }
}

void TRQRPDPasscodeView::refreshBoxes() {
    const std::size_t typed = platform::text::length16(passcode_);
    if (stackView_) {
        const auto& boxes = stackView_->arrangedSubviews();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            auto* box = dynamic_cast<ui::TextField*>(boxes[i].get());
            if (!box) {
                continue;
            }
            // Box i shows UTF-16 unit i: with 3 units typed and 4 boxes, boxes 0 to 2 are
            // highlighted and box 3 gets the placeholder.
            if (i < typed) {
                box->setText(platform::text::substring16(passcode_, {i, 1}));
                box->setTextColor(highlightColor_);
            } else {
                box->setText(kEmptyBoxText);
                box->setTextColor(normalColor_);
            }
        }
    }
    // Comes after the repaint, so the delegate sees up-to-date boxes. If it clears a full
    // passcode, the nested refresh finds length 0 against at least one box and does not report
    // again.
    if (typed == static_cast<std::size_t>(numberOfFields_)) {
        if (auto delegate = delegate_.lock()) {
            // The delegate may clear the passcode or drop this view meanwhile.
            const auto self = shared_from_this();
            // A copy, so the text handed to the delegate stays intact even when passcode_ changes
            // during the call.
            const std::string complete = passcode_;
            delegate->passcodeView(*this, complete);
        }
    }
}
