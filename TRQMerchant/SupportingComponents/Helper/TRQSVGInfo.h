// The size an SVG gives itself, read from the start of its data with the
// platform's event-driven XML parser, which stops at the first "svg"
// element, so only the start of the file is parsed.
//
// That element's "width" and "height" are read as numbers the way the
// platform's string-to-double conversion reads text (leading white space
// skipped, the longest leading decimal number taken, so "100px" is 100 and
// text without a number is 0). The size is kept only when both attributes
// are there and both numbers are finite and greater than 0; otherwise
// imageSize() stays (-1, -1) and the image is refused.
//
// Thread-safety: an object belongs to one thread at a time.
#pragma once

#include <map>
#include <string>

#include "platform/foundation/Bytes.h"
#include "platform/image/XMLParser.h"
#include "platform/ui/Geometry.h"

class TRQSVGInfo : public platform::XMLParserDelegate {
public:
    static constexpr platform::ui::Size kSizeNotFound{-1, -1};

    // Keeps `data` and parses it at once.
    explicit TRQSVGInfo(platform::Bytes data);

    // Reads the size from contentData() (see the header comment).
    void parse();

    void didStartElement(platform::XMLParser& parser, const std::string& elementName,
                         const std::map<std::string, std::string>& attributes) override;

    const platform::Bytes& contentData() const { return contentData_; }
    void setContentData(platform::Bytes data) { contentData_ = std::move(data); }
    // The SVG's own width and height; kSizeNotFound until found.
    platform::ui::Size imageSize() const { return imageSize_; }
    void setImageSize(platform::ui::Size size) { imageSize_ = size; }

private:
    platform::Bytes contentData_;
    platform::ui::Size imageSize_ = kSizeNotFound;
};
