// The nib files of the library's resource bundle. In this port a nib is a
// factory registered with the toolkit's nib registry under the nib's name
// (platform/ui/Nib.h): it builds the nib's top-level views, decoding each
// widget as the platform decodes a nib (initWithCoder), and connects the
// owner's outlets. The bundle's nibs are there once the library is, so
// each is registered on the first load that asks for it.
//
// Nibs: "TRQRPDInputFieldView" (owner: a TRQRPDInputFieldView) holds one
// container view with the text field (outlet textField) and, under it, the
// error label (outlet errorLabel). "TRQRPDMaskInputFieldView" (owner: a
// TRQRPDMaskInputFieldView) is laid out the same, with a TRQRPDMaskTextField.
// "TRQRPDPinPadView" (owner: a TRQRPDPinPadView) holds the pad's twelve keys
// (outlets btnOne to btnZero, btnDelete, btnBiomatric) with their actions
// connected.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class Responder;
class View;
}  // namespace platform::ui

class TRQRPDBundleNibs {
public:
    TRQRPDBundleNibs() = delete;

    // The top-level views of nib `name` loaded for `owner`. A nib of the
    // bundle is registered first when no nib of its name is (a registered
    // one, a test's say, is used as it is). A name with no nib throws
    // platform::InternalException, as the platform raises.
    static std::vector<std::shared_ptr<platform::ui::View>> loadNibNamed(const std::string& name,
                                                                         platform::ui::Responder* owner);
};
