/*
 * Reads the bundled card schema and operates the country picker through the same focus and tap
 * calls a user's actions would trigger, reporting a failed step as a result the calling test can
 * assert on.
 */
#include "tests/TRQMerchant/RPD/UserInterface/CardEntry/CardEntrySteps.h"

#include <fstream>

#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDTextField.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"

namespace trqtest {

nlohmann::json libraryCardSchema() {
    // A file that cannot be opened leaves an empty stream, and parsing that throws, so a missing
    // bundle stops the test here.
    std::ifstream file(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "default-card-schema.json");
    const auto schema = nlohmann::json::parse(file);
    return schema.contains("global") ? schema["global"] : schema;
}

::testing::AssertionResult chooseBillingCountry(const TRQRPDCardEntryVC& screen) {
    const auto input = screen.inputFieldCountry();
    const auto country = input ? input->textField() : nullptr;
    // A field that already has the focus is left alone; asking again could be refused.
    if (!country || (!country->isFirstResponder() && !country->becomeFirstResponder())) {
        return ::testing::AssertionFailure() << "the country field does not take the focus";
    }
    // Work queued by the focus change runs before the toolbar is looked up.
    testsupport::drainMain();
    const auto toolbar = std::dynamic_pointer_cast<platform::ui::Toolbar>(country->inputAccessoryView());
    // Done is taken as the last of exactly two items, so another toolbar layout fails here instead
    // of tapping a different button.
    if (!toolbar || toolbar->items().size() != 2 || !toolbar->items().back()->tap()) {
        return ::testing::AssertionFailure() << "no Done above the picker";
    }
    testsupport::drainMain();
    return ::testing::AssertionSuccess();
}

}  // namespace trqtest
