// Told of the country a person turned a country picker to.
#pragma once

#include <memory>

class TRQRPDCountry;

class TRQRPDCustomPickerDelegate {
public:
    virtual ~TRQRPDCustomPickerDelegate() = default;
    // The country of the row turned to; never null.
    virtual void selectedItem(const std::shared_ptr<TRQRPDCountry>& country) = 0;
};
