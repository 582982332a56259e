/*
 * Feeds short documents to an XML parser and checks which element starts reach its delegate and
 * which of expat's error codes a failed parse ends with. `parse` connects a Recorder to a fresh
 * parser, runs it and hands back the result, and the tests then look at what the recorder holds.
 * The last test covers external entities and runaway entity expansion.
 */
#include "platform/image/XMLParser.h"

#include <string>
#include <vector>

#include <expat.h>
#include <gtest/gtest.h>

#include "platform/foundation/FileUtils.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::XMLParser;

// Records element starts; aborts at the element named `stopAt`.
class Recorder : public platform::XMLParserDelegate {
public:
    // An element name has at least one character, so with the default the recorder never aborts.
    explicit Recorder(std::string stopAt = {}) : stopAt_(std::move(stopAt)) {}

    void didStartElement(XMLParser& parser, const std::string& elementName,
                         const std::map<std::string, std::string>& attributes) override {
        // Recorded before the check for the stop name, so the element that aborts the parse is
        // itself in the list.
        elements.push_back(elementName);
        this->attributes.push_back(attributes);
        if (elementName == stopAt_) {
            parser.abortParsing();
        }
    }

    // Both vectors grow by one entry per element start, so the same index in each describes the
    // same element.
    std::vector<std::string> elements;
    std::vector<std::map<std::string, std::string>> attributes;

private:
    std::string stopAt_;
};

bool parse(const std::string& text, Recorder& recorder, std::optional<platform::Error>* error = nullptr) {
    const auto bytes = platform::toBytes(text);
    XMLParser parser(bytes);
    parser.setDelegate(&recorder);
    const bool parsed = parser.parse();
    // Success and an error exclude each other, and this is checked on every parse, including those
    // whose caller does not ask for the error.
    EXPECT_EQ(parsed, !parser.parserError());
    if (error) {
        *error = parser.parserError();
    }
    return parsed;
}

TEST(XMLParserTest, ReportsElementStartsInOrderWithTheirAttributesAsWritten) {
    Recorder recorder;
    EXPECT_TRUE(
        parse(R"(<svg:svg xmlns:svg="urn:x" width="10"><g id="a" xlink:href="#b"/><rect/></svg:svg>)", recorder));
    // Prefixes come through as written. The document never declares `xlink`, yet parses, which a
    // parser that resolves namespaces would refuse.
    EXPECT_EQ(recorder.elements, (std::vector<std::string>{"svg:svg", "g", "rect"}));
    EXPECT_EQ(recorder.attributes[0].at("width"), "10");
    EXPECT_EQ(recorder.attributes[1].at("xlink:href"), "#b");
    EXPECT_TRUE(recorder.attributes[2].empty());
}

TEST(XMLParserTest, AbortStopsTheCallbacksAndTheRestIsNeverRead) {
    Recorder recorder("svg");
    std::optional<platform::Error> error;
    // What follows the first element is not even well-formed.
    EXPECT_FALSE(parse("<svg width=\"1\"><g/><<<< not xml", recorder, &error));
    EXPECT_EQ(recorder.elements, (std::vector<std::string>{"svg"}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), platform::kXMLParserErrorDomain);
    // The code is that of the abort and not of a syntax error, so the broken text after the first
    // element played no part.
    EXPECT_EQ(error->code(), XML_ERROR_ABORTED);
}

TEST(XMLParserTest, MalformedDocumentsFailWithExpatsError) {
    // In turn: no input, text without an element, tags that do not match, and a tag cut off by the
    // end of the input.
    for (const std::string text : {"", "plain text", "<a><b></a>", "<a"}) {
        Recorder recorder;
        std::optional<platform::Error> error;
        EXPECT_FALSE(parse(text, recorder, &error)) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_NE(error->code(), XML_ERROR_NONE);
        EXPECT_NE(error->localizedDescription().find("line"), std::string::npos);
    }
}

TEST(XMLParserTest, ReadsNothingOutsideTheDocumentAndLimitsEntityExpansion) {
    testsupport::TempDirectory folder;
    const auto outside = folder.path() / "outside.xml";
    ASSERT_TRUE(platform::writeFileAtomically(outside, platform::toBytes("<outside/>")));
    Recorder external;
    // The result is ignored on purpose, as the parse may succeed or fail. What counts is that
    // `outside` never shows up among the elements.
    parse("<!DOCTYPE root [<!ENTITY ext SYSTEM \"file://" + outside.string() + "\">]><root>&ext;</root>", external);
    EXPECT_EQ(external.elements, (std::vector<std::string>{"root"}));

    // Ten levels of ten references each: 10^10 "lol"s if expanded.
    std::string laughs = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each entity names the one below it ten times: lol1 stands for 10 copies, lol2 for 100, and
    // so on up to lol10.
    for (int level = 1; level <= 10; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&lol" + std::to_string(level - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]><lolz>&lol10;</lolz>";
    Recorder bomb;
    std::optional<platform::Error> error;
    EXPECT_FALSE(parse(laughs, bomb, &error));
    ASSERT_TRUE(error);
    // Expat's own limit on how far entities may amplify the input ends the parse, long before the
    // full text is built.
    EXPECT_EQ(error->code(), XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
}

}  // namespace
