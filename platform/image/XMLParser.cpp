/*
 * Feeds the document to expat in pieces and passes each start tag to the delegate as a name and a
 * map of attributes. parse() creates an expat parser for the call and keeps it in expat_ while the
 * loop runs, which lets abortParsing() reach it from a callback and exposes a nested parse().
 */
#include "platform/image/XMLParser.h"

#include <algorithm>
#include <memory>

#include <expat.h>

#include "platform/foundation/InternalException.h"

namespace platform {

namespace {

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

struct Session {
    XMLParser* parser;
    XMLParserDelegate* delegate;
};

void startElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
    auto* session = static_cast<Session*>(userData);
    if (!session->delegate) {
        return;
    }
    std::map<std::string, std::string> values;
    // expat passes names and values alternately, ended by a null pointer.
    for (const XML_Char** at = attributes; at[0] && at[1]; at += 2) {
        values.emplace(at[0], at[1]);
    }
    session->delegate->didStartElement(*session->parser, name, values);
}

}  // namespace

bool XMLParser::parse() {
    if (expat_) {
        throw InternalException("XMLParser", "parse() was called while the parser runs.");
    }
    error_.reset();
    std::unique_ptr<XML_ParserStruct, ParserFree> expat(XML_ParserCreate("UTF-8"));
    if (!expat) {
        error_ =
            Error::withDescription(kXMLParserErrorDomain, XML_ERROR_NO_MEMORY, XML_ErrorString(XML_ERROR_NO_MEMORY));
        return false;
    }
    // The delegate is copied here, so setDelegate() during a parse takes effect at the next one.
    Session session{this, delegate_};
    XML_SetUserData(expat.get(), &session);
    XML_SetStartElementHandler(expat.get(), startElement);
    expat_ = expat.get();

    // expat takes its input in int-sized pieces.
    constexpr std::size_t kChunk = 1 << 20;
    std::size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    // The body runs at least once, so empty data still reaches expat as a final piece and is
    // reported as an error.
    do {
        const std::size_t length = std::min(kChunk, data_.size() - offset);
        const bool last = offset + length == data_.size();
        status = XML_Parse(expat.get(), reinterpret_cast<const char*>(data_.data() + offset), static_cast<int>(length),
                           last ? XML_TRUE : XML_FALSE);
        offset += length;
    } while (status == XML_STATUS_OK && offset < data_.size());
    expat_ = nullptr;

    if (status == XML_STATUS_OK) {
        return true;
    }
    const XML_Error code = XML_GetErrorCode(expat.get());
    error_ = Error::withDescription(
        kXMLParserErrorDomain, code,
        std::string(XML_ErrorString(code)) + " (line " + std::to_string(XML_GetCurrentLineNumber(expat.get())) + ")");
    return false;
}

void XMLParser::abortParsing() {
    if (expat_) {
        // XML_FALSE makes the stop final rather than resumable, so XML_Parse returns an error and
        // the loop ends.
        XML_StopParser(static_cast<XML_ParserStruct*>(expat_), XML_FALSE);
    }
}

}  // namespace platform
