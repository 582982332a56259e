// The set-up steps every express screen runs, in this order:
// setupUIConfiguration() runs the four others (text-field delegates,
// keyboard styles, localized texts, accessibility identifiers). A screen
// overrides the steps it needs.
//
// Thread safety: main thread only, like the screens.
#pragma once

class TRQRPDUIConfigurable {
public:
    virtual ~TRQRPDUIConfigurable() = default;

    virtual void setupUIConfiguration() = 0;
    virtual void setupTextFieldDelegates() = 0;
    virtual void configureTextFieldKeyboardStyle() = 0;
    virtual void populateLocalizedStaticContents() = 0;
    virtual void enableAccessibility() = 0;
};
