// Told which link of a link text was tapped.
#pragma once

#include <cstdint>

class TRQRPDAttributedTextView;

class TRQRPDAttributedTextViewDelegate {
public:
    virtual ~TRQRPDAttributedTextViewDelegate() = default;
    // `linkClicked` is the tapped link's index in the action substrings the
    // text was built with. Called on the main queue, once per tap.
    virtual void attributedTextView(TRQRPDAttributedTextView& view, std::int64_t linkClicked) = 0;
};
