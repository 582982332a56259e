// What tests of the card screens share: the library's card-brand schema and
// the billing country chosen as a shopper does it.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

class TRQRPDCardEntryVC;

namespace trqtest {

// The card-brand schema of the library's resource bundle (its global part).
nlohmann::json libraryCardSchema();

// The form's country field, then Done above its picker: the row the picker
// shows becomes the billing country.
::testing::AssertionResult chooseBillingCountry(const TRQRPDCardEntryVC& screen);

}  // namespace trqtest
