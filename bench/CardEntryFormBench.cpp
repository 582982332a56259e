// A shopper typing a 19-digit card number into the card entry form of the
// add-card screen, keystroke by keystroke, through the number field's
// change hook: the filter, the grouping, the brand recognized with the
// sandbox card-brand schema and its logo, and the main queue's turn after
// each key. The time per item is the time per keystroke.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = platform::ui;

const std::string kNumber = "4111111111111111234";

std::shared_ptr<TRQRPDCardBrandProvider> sandboxProvider() {
    std::ifstream file(std::filesystem::path(TRQ_SANDBOX_FIXTURES_DIR) /
                       "content/fendrel-switch/mobilecheckout/common/default-card-schema.json");
    std::stringstream text;
    text << file.rdbuf();
    auto schema = nlohmann::json::parse(text.str(), nullptr, false);
    if (schema.is_discarded() || !schema.contains("global")) {
        throw std::runtime_error("the sandbox card-brand schema is missing");
    }
    return TRQRPDCardBrandProvider::initWithDictionary(schema["global"]);
}

void BM_TypeCardNumberIntoTheForm(benchmark::State& state) {
    TRQMerchantSDKContext::context().setCardBrandProvider(sandboxProvider());
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    auto screen = TRQRPDAddCardVC::instantiate();
    screen->setViewModel(TRQRPDAddCardVM::init());
    window->setRootViewController(screen);
    platform::RunLoop::main().drain();
    const auto field = screen->inputFieldCardNumber() ? screen->inputFieldCardNumber()->textField() : nullptr;
    if (!field) {
        state.SkipWithError("the form has no number field");
        return;
    }
    auto& mainLoop = platform::RunLoop::main();
    for (auto _ : state) {
        state.PauseTiming();
        field->setText("");
        field->becomeFirstResponder();
        mainLoop.drain();
        state.ResumeTiming();
        for (char key : kNumber) {
            field->typeText(std::string(1, key));
            mainLoop.drain();
        }
    }
    if (field->text() != "4111 1111 1111 1111 234" || !field->leftView()) {
        state.SkipWithError(("typed " + field->text() + ", or no brand logo").c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNumber.size()));
    window->resignKeyWindow();
    TRQMerchantSDKContext::context().setCardBrandProvider(nullptr);
}

}  // namespace

BENCHMARK(BM_TypeCardNumberIntoTheForm);

BENCHMARK_MAIN();
