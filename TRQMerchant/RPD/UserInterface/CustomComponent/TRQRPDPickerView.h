// The country picker of the express forms: one wheel of the configured
// countries, titled by ISO code and dial code ("AE +971") or by the
// country's display name, that tells its picker delegate the country a
// person turns it to. It is its own data source and delegate.
//
// It keeps the rows it was made with (it does not follow later changes of
// the SDK context's countries) and starts on the user's selected country,
// else the merchant's express country, else its first row.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/PickerView.h"
#include "platform/ui/ViewArchive.h"

class TRQRPDCountry;
class TRQRPDCustomPickerDelegate;

// How the rows are titled. Other values show no titles and report nothing.
enum class TRQRPDPickerType : std::int64_t {
    CountryCodeAndDialCode = 0,
    CountryName = 1,
};

class TRQRPDPickerView : public platform::ui::PickerView,
                         public platform::ui::PickerViewDataSource,
                         public platform::ui::PickerViewDelegate {
public:
    using Countries = std::vector<std::shared_ptr<TRQRPDCountry>>;

    static constexpr double kRowHeight = 30;

    // The picker of `type` over a copy of `countries`.
    static std::shared_ptr<TRQRPDPickerView> initWithType(TRQRPDPickerType type, Countries countries);
    // Both ignore their argument: the picker of type 0 over the SDK context's
    // countries.
    static std::shared_ptr<TRQRPDPickerView> initWithFrame(platform::ui::Rect frame);
    static std::shared_ptr<TRQRPDPickerView> initWithCoder(const platform::ui::ViewArchive& archive);

    TRQRPDPickerType pickerType() const { return pickerType_; }
    void setPickerType(TRQRPDPickerType type) { pickerType_ = type; }
    // Held weakly.
    std::shared_ptr<TRQRPDCustomPickerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
    void setPickerDelegate(std::weak_ptr<TRQRPDCustomPickerDelegate> delegate) {
        pickerDelegate_ = std::move(delegate);
    }
    const Countries& dataArray() const { return dataArray_; }

    // The country of the row shown now; null when there are no rows.
    std::shared_ptr<TRQRPDCountry> shownCountry();

    // For the two country types, selects the starting row.
    void setUpPickerWithType(TRQRPDPickerType type);
    // Selects the first row named as the user's selected country, else as
    // the merchant's express country; no row when none matches.
    void setUpCountryPicker();

    // PickerViewDataSource.
    std::size_t numberOfComponentsInPickerView(platform::ui::PickerView& picker) override;
    std::size_t numberOfRowsInComponent(platform::ui::PickerView& picker, std::size_t component) override;
    // PickerViewDelegate.
    std::optional<std::string> titleForRow(platform::ui::PickerView& picker, std::size_t row,
                                           std::size_t component) override;
    void didSelectRow(platform::ui::PickerView& picker, std::size_t row, std::size_t component) override;
    std::optional<double> rowHeightForComponent(platform::ui::PickerView& picker, std::size_t component) override;

    using platform::ui::PickerView::numberOfRowsInComponent;
    using platform::ui::PickerView::titleForRow;

protected:
    TRQRPDPickerView(TRQRPDPickerType type, Countries countries);

private:
    TRQRPDPickerType pickerType_;
    std::weak_ptr<TRQRPDCustomPickerDelegate> pickerDelegate_;
    Countries dataArray_;
};
