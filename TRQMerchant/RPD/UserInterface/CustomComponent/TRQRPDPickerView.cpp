/*
 * Answers the wheel's questions from the row vector fixed at construction and turns a selection
 * into a call to the picker delegate. The factory wires the picker to itself first and selects the
 * starting row last. Row lookups check the index and the null entries before they touch a country,
 * so a stray row yields no title, no country and no report.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPickerView.h"

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomPickerDelegate.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Locale.h"

namespace ui = platform::ui;

namespace {

// An enum class can hold any value of its underlying integer, so this tells the two named types
// from the rest. It gates both the starting selection and the reports to the delegate.
bool isCountryType(TRQRPDPickerType type) {
    return type == TRQRPDPickerType::CountryCodeAndDialCode || type == TRQRPDPickerType::CountryName;
}

}  // namespace

TRQRPDPickerView::TRQRPDPickerView(TRQRPDPickerType type, Countries countries)
    : PickerView(ui::Rect()), pickerType_(type), dataArray_(std::move(countries)) {}

// The picker is handed a shared_ptr to itself, which does not exist yet inside the constructor, so
// the wiring is done here.
std::shared_ptr<TRQRPDPickerView> TRQRPDPickerView::initWithType(TRQRPDPickerType type, Countries countries) {
    std::shared_ptr<TRQRPDPickerView> picker(new TRQRPDPickerView(type, std::move(countries)));
    picker->setDataSource(picker);
    picker->setDelegate(picker);
    picker->setBackgroundColor(ui::Color(247.0 / 255, 247.0 / 255, 247.0 / 255, 1));
    picker->layer().setBorderColor(ui::Color::withWhite(0.8));
    picker->layer().setBorderWidth(1);
    // Comes after the data source is set, because a row can only be selected once the wheel has
    // rows.
    picker->setUpPickerWithType(type);
    return picker;
}

std::shared_ptr<TRQRPDPickerView> TRQRPDPickerView::initWithFrame(ui::Rect /*frame*/) {
    return initWithType(TRQRPDPickerType::CountryCodeAndDialCode,
                        TRQMerchantSDKContext::context().rpdSupportedCountries());
}

std::shared_ptr<TRQRPDPickerView> TRQRPDPickerView::initWithCoder(const ui::ViewArchive& /*archive*/) {
    return initWithFrame({});
}

std::shared_ptr<TRQRPDCountry> TRQRPDPickerView::shownCountry() {
    const auto row = selectedRowInComponent(0);
    // With three countries, rows 0 to 2 are read; a negative row or row 3 gives null, as does a
    // null entry.
    return row >= 0 && static_cast<std::size_t>(row) < dataArray_.size() ? dataArray_[row] : nullptr;
}

void TRQRPDPickerView::setUpPickerWithType(TRQRPDPickerType type) {
    if (isCountryType(type)) {
        setUpCountryPicker();
    }
}

void TRQRPDPickerView::setUpCountryPicker() {
    auto& context = TRQMerchantSDKContext::context();
    auto wanted = context.userSelectedCountry();
    // The merchant's country is consulted only when the user has selected none. A selected country
    // that has no name or matches no row leaves the wheel as it was.
    if (!wanted) {
        wanted = context.merchantSupportedRPDCountry();
    }
    const auto name = wanted ? wanted->name() : std::nullopt;
    if (!name) {
        return;
    }
    for (std::size_t row = 0; row < dataArray_.size(); ++row) {
        // Compared by name, since the context's country may be another object than the one in the
        // row. The wanted name is set at this point, so a country without a name never matches.
        if (dataArray_[row] && dataArray_[row]->name() == name) {
            selectRow(row, 0, true);
            return;
        }
    }
}

std::size_t TRQRPDPickerView::numberOfComponentsInPickerView(ui::PickerView& /*picker*/) { return 1; }

std::size_t TRQRPDPickerView::numberOfRowsInComponent(ui::PickerView& /*picker*/, std::size_t /*component*/) {
    return dataArray_.size();
}

std::optional<std::string> TRQRPDPickerView::titleForRow(ui::PickerView& /*picker*/, std::size_t row,
                                                         std::size_t /*component*/) {
    if (row >= dataArray_.size() || !dataArray_[row]) {
        return std::nullopt;
    }
    const auto& country = *dataArray_[row];
    const std::string code = country.name().value_or("");
    switch (pickerType_) {
        case TRQRPDPickerType::CountryCodeAndDialCode: {
            // Without phone properties or a country code the title is the name and a trailing
            // space, "AE " for "AE".
            const auto phone = country.phoneProperties();
            return code + " " + (phone ? phone->countryCode().value_or("") : "");
        }
        case TRQRPDPickerType::CountryName:
            // The system locale is the fixed one, the same whatever the
            // user's settings (ICU's root has no country names); a code it
            // has no name for shows as it stands.
            return platform::Locale::posix().localizedCountryName(code).value_or(code);
    }
    // Reached only for a type outside the two enumerators.
    return std::nullopt;
}

void TRQRPDPickerView::didSelectRow(ui::PickerView& /*picker*/, std::size_t row, std::size_t /*component*/) {
    if (!isCountryType(pickerType_) || row >= dataArray_.size() || !dataArray_[row]) {
        return;
    }
    if (auto delegate = pickerDelegate()) {
        delegate->selectedItem(dataArray_[row]);
    }
}

std::optional<double> TRQRPDPickerView::rowHeightForComponent(ui::PickerView& /*picker*/, std::size_t /*component*/) {
    return kRowHeight;
}
