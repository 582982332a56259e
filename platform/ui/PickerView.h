// A picker: wheels (components) of rows, one selected row per component.
// selectRow() in code sends nothing, as on the platform; spinToRow() is a
// person turning a wheel and tells the delegate.
//
// The counts are read from the data source at the first use and at each
// reload. The data source and delegate are held weakly.
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/View.h"

namespace platform::ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual std::size_t numberOfComponentsInPickerView(PickerView& picker) = 0;
    virtual std::size_t numberOfRowsInComponent(PickerView& picker, std::size_t component) = 0;
};

// Every operation is optional. Held weakly.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView& /*picker*/, std::size_t /*row*/,
                                                   std::size_t /*component*/) {
        return std::nullopt;
    }
    virtual std::optional<AttributedString> attributedTitleForRow(PickerView& /*picker*/, std::size_t /*row*/,
                                                                  std::size_t /*component*/) {
        return std::nullopt;
    }
    virtual void didSelectRow(PickerView& /*picker*/, std::size_t /*row*/, std::size_t /*component*/) {}
    virtual std::optional<double> rowHeightForComponent(PickerView& /*picker*/, std::size_t /*component*/) {
        return std::nullopt;
    }
};

class PickerView : public View {
public:
    static std::shared_ptr<PickerView> create(Rect frame = {0, 0, 320, 216});

    explicit PickerView(Rect frame = {0, 0, 320, 216});

    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows) { showsSelectionIndicator_ = shows; }

    std::size_t numberOfComponents();
    std::size_t numberOfRowsInComponent(std::size_t component);
    // Reads the counts again; selections beyond the new rows go back to
    // row 0 (none for a component without rows).
    void reloadAllComponents();
    void reloadComponent(std::size_t component);

    // In code; rows or components out of range are ignored.
    void selectRow(std::size_t row, std::size_t component, bool animated);
    // The selected row; -1 for a component without rows, as the platform
    // answers. Row 0 until another is selected.
    std::ptrdiff_t selectedRowInComponent(std::size_t component);
    // What the delegate shows for a row (the attributed title's string when
    // it gives one); nothing when it gives neither.
    std::optional<std::string> titleForRow(std::size_t row, std::size_t component);

    // A person turns `component` to `row`: refused (false) when the picker
    // cannot receive touches or the row does not exist; otherwise the row
    // is selected and the delegate's didSelectRow runs. True.
    bool spinToRow(std::size_t row, std::size_t component);

    std::string dumpDescription() const override;

private:
    void ensureLoaded();

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    bool loaded_ = false;
    std::vector<std::size_t> rows_;
    std::vector<std::ptrdiff_t> selected_;
};

}  // namespace platform::ui
