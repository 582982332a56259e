// An event-driven XML parser over expat, standing in for the platform's
// streaming parser: it reads a document held in memory and tells its
// delegate about each element start, in document order, on the calling
// thread, until the document ends, an error is found or the delegate stops
// it with abortParsing(). Namespaces are not processed: an element's name
// and its attributes' names are the names as written ("svg", "xlink:href").
//
// Nothing outside the document is read: expat loads no external entity or
// DTD unless asked, and its limits on entity expansion stay on.
//
// Thread-safety: one parser belongs to one thread at a time; separate
// parsers may run on separate threads at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Error.h"

namespace platform {

inline constexpr const char* kXMLParserErrorDomain = "NSXMLParserErrorDomain";

class XMLParser;

// Every operation is optional.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    virtual void didStartElement(XMLParser& /*parser*/, const std::string& /*elementName*/,
                                 const std::map<std::string, std::string>& /*attributes*/) {}
};

class XMLParser {
public:
    // REQUIRES: `data` outlives the parser.
    explicit XMLParser(std::span<const std::uint8_t> data) : data_(data) {}
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Not owned. REQUIRES: the delegate outlives parse().
    void setDelegate(XMLParserDelegate* delegate) { delegate_ = delegate; }

    // Parses the whole data, calling the delegate on this thread. True when
    // the document was read to its end without error; false after an error
    // or an abort, with parserError() set.
    // REQUIRES: not called again while it runs (from a delegate callback).
    bool parse();

    // Called from a delegate callback: no further callback is made and
    // parse() returns false with the "parsing aborted" error.
    void abortParsing();

    // The error of the last parse(): expat's error code and text, with the
    // line; nothing after a successful parse or before any.
    const std::optional<Error>& parserError() const { return error_; }

private:
    std::span<const std::uint8_t> data_;
    XMLParserDelegate* delegate_ = nullptr;
    void* expat_ = nullptr;  // the running parser, during parse() only
    std::optional<Error> error_;
};

}  // namespace platform
