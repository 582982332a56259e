// A test fixture with known texts: a fresh sandbox whose cached English file
// holds the locale provider's texts, a library bundle of its own holding the
// string tables, and a new locale provider in the process-wide SDK context.
// The previous bundle and provider are put back afterwards.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

class TRVLocaleProvider;

namespace trqtest {

class TRQTextsFixture : public testsupport::SandboxTest {
protected:
    // The locale provider's texts and the bundle's "TRQRPD" and
    // "TRQAnalytics" tables. The bundle's info dictionary is the real one.
    TRQTextsFixture(const nlohmann::json& providerTexts, const nlohmann::json& rpdTable,
                    const nlohmann::json& analyticsTable = nlohmann::json::object());
    // The texts the validation and error messages are checked against.
    TRQTextsFixture();
    ~TRQTextsFixture() override;

private:
    testsupport::TempDirectory bundleFolder_;
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::shared_ptr<TRVLocaleProvider> previousProvider_;
};

}  // namespace trqtest
