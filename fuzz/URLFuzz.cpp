/*
 * Feeds the text to percent decoding, the URL parser, URL and URLComponents independently, so text
 * that one refuses still reaches the others. The rejoined parts and the absolute string are
 * compared with the input. The other results are read and dropped, to show that reading them
 * neither crashes nor throws.
 */
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLEncoding.h"
#include "platform/foundation/URLParser.h"

namespace trqfuzz {
namespace {

void readEveryPart(const platform::URL& url) {
    url.scheme();
    url.host();
    url.port();
    url.path();
    url.query();
    url.fragment();
    url.user();
    url.password();
    url.isFileURL();
    url.origin();
    url.pathComponents();
    url.lastPathComponent();
    url.appendingPathComponent("component");
}

void readComponents(const platform::URLComponents& components) {
    components.host();
    components.port();
    components.path();
    components.query();
    components.fragment();
    components.queryItems();
    if (const auto url = components.url()) {
        readEveryPart(*url);
    }
    components.string();
}

}  // namespace

void fuzzURL(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = asText(data, size);
    platform::percentDecode(text);
    if (const auto parts = platform::parseURLParts(text)) {
        // Parts are kept as written: joined again they give the same text.
        require(platform::serializeURLParts(*parts) == text, "parsed parts join to the text parsed");
    }
    if (const auto url = platform::URL::fromString(text)) {
        require(url->absoluteString() == text, "a URL keeps its text");
        readEveryPart(*url);
        readComponents(platform::URLComponents(*url));
    }
    if (const auto components = platform::URLComponents::fromString(text)) {
        readComponents(*components);
        // The setters work on a copy, since the parsed components are const.
        platform::URLComponents changed = *components;
        // Without query items nothing is added. Otherwise the whole input becomes one item's
        // value, so the setter meets reserved characters such as & and =.
        if (auto items = changed.queryItems()) {
            items->push_back({"key", std::string(text)});
            changed.setQueryItems(*items);
        }
        // Raw text as a path can leave components that form no URL, which is why readComponents()
        // tests url() before reading its parts.
        changed.setPath(text);
        changed.setFragment(std::string(text));
        readComponents(changed);
    }
}

}  // namespace trqfuzz
