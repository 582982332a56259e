// A shopper typing a 19-digit number into a masked field, keystroke by
// keystroke, through the change hook the screen forwards to the field; the
// main queue runs after each key, so each keystroke includes its layout
// turn. The time per item is the time per keystroke. Beside it, the same
// typing into a plain field (the toolkit's own cost) and the mask editor
// alone on each prefix.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskEditor.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskTextField.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = platform::ui;

const std::string kNumber = "4111111111111111234";
const std::string kMask = "dddd dddd dddd dddd ddd";

// The screen's delegate: forwards the masked field's change hook.
class Forwarding : public ui::TextFieldDelegate {
public:
    bool shouldChangeCharactersInRange(ui::TextField& field, platform::Range range, const std::string& text) override {
        auto* masked = dynamic_cast<TRQRPDMaskTextField*>(&field);
        return !masked || masked->shouldChangeCharactersInRange(range, text);
    }
};

void typeNumber(benchmark::State& state, const std::shared_ptr<ui::TextField>& field, const std::string& expected) {
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<Forwarding>();
    field->setDelegate(delegate);
    window->addSubview(field);
    if (!field->becomeFirstResponder()) {
        state.SkipWithError("the field did not take the keyboard");
        return;
    }
    auto& mainLoop = platform::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        field->setText("");
        mainLoop.drain();
        state.ResumeTiming();
        for (char key : kNumber) {
            field->typeText(std::string(1, key));
            mainLoop.drain();
        }
    }
    if (field->text() != expected) {
        state.SkipWithError(("typed " + field->text() + ", wanted " + expected).c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNumber.size()));
    window->resignKeyWindow();
}

void BM_TypeIntoMaskedField(benchmark::State& state) {
    auto field = TRQRPDMaskTextField::initWithFrame({20, 100, 335, 44});
    field->setFormat(kMask);
    typeNumber(state, field, "4111 1111 1111 1111 234");
}

void BM_TypeIntoPlainField(benchmark::State& state) {
    typeNumber(state, ui::TextField::create({20, 100, 335, 44}), kNumber);
}

void BM_MaskEditorPerPrefix(benchmark::State& state) {
    for (auto _ : state) {
        for (std::size_t n = 1; n <= kNumber.size(); ++n) {
            benchmark::DoNotOptimize(TRQRPDMaskEditor::stringWithNumberFormat(kNumber.substr(0, n), kMask, "d"));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNumber.size()));
}

}  // namespace

BENCHMARK(BM_TypeIntoMaskedField);
BENCHMARK(BM_TypeIntoPlainField);
BENCHMARK(BM_MaskEditorPerPrefix);

BENCHMARK_MAIN();
