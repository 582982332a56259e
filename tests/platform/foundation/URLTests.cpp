/*
 * Fixes how URL text is accepted, taken apart, built and written back. Text goes through
 * URL::fromString(), which refuses invalid input, or through URLComponents, whose parts can be
 * changed one by one before it yields a string or a URL. Two rules recur: separators are found in
 * the written text before percent escapes are decoded, and a part that is absent differs from one
 * that is present but empty. Several tests therefore feed the output back in and compare. Setters
 * that take decoded text escape it, while the percent-encoded ones throw on text that does not
 * fit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLEncoding.h"

using platform::URL;
using platform::URLComponents;
using platform::URLQueryItem;

namespace {

struct ValidityCase {
    const char* text;
    bool valid;
};

TEST(URLTest, AcceptsOnlyValidURLText) {
    const ValidityCase cases[] = {
        {"https://wallet.example.com/checkout?amount=10.5", true},
        {"merchantapp://callback?fdstatus=success&checkout_resource_url=https%3A%2F%2Fh%2Fr", true},
        {"mailto:someone@example.com", true},
        {"relative/path?x=1", true},
        {"http://[::1]:8080/", true},
        {"http://[fe80::1%25eth0]/", true},
        {"file:///tmp/a", true},
        {"https://h/?a=b+c/d?e", true},
        {"", false},
        {"https://example.com/a b", false},
        {" https://example.com", false},
        {"https://example.com/\t", false},
        {"https://ex\xC3\xA4mple.com/", false},
        {"https://example.com/%zz", false},
        {"https://example.com/%2", false},
        {"https://example.com/\"q\"", false},
        {"https://example.com/<p>", false},
        {"https://example.com/a|b", false},
        {"https://example.com/a\\b", false},
        {"https://example.com/?a[]=1", false},
        {"https://example.com/#a#b", false},
        {"http://[::g]/", false},
        {"http://[::1/", false},
        {"http://example.com:99999/", false},
        {"http://example.com:80a/", false},
        {"http://user@name@example.com/", false},
        {"1http://example.com", false},
        {":nothing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(URL::fromString(c.text).has_value(), c.valid) << c.text;
    }
}

struct PartsCase {
    const char* text;
    std::string scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Host and path are returned decoded, but query and fragment keep their escapes, since decoding a
// query early would blur its separators. In "Ex%41mple.com" the escape %41 is "A", so the host
// reads "ExAmple.com". The scheme keeps its letter case, and a ":" with no digits after it gives
// no port.
TEST(URLTest, ExtractsParts) {
    const PartsCase cases[] = {
        {"https://wallet.example.com:8443/a/b%20c/?x=1&y=%2F#frag%20x", "https", "wallet.example.com", 8443, "/a/b c/",
         "x=1&y=%2F", "frag%20x"},
        {"merchantapp://callback?fdstatus=success", "merchantapp", "callback", std::nullopt, "", "fdstatus=success",
         std::nullopt},
        {"HTTPS://Ex%41mple.com", "HTTPS", "ExAmple.com", std::nullopt, "", std::nullopt, std::nullopt},
        {"http://[::1]:9/x", "http", "::1", 9, "/x", std::nullopt, std::nullopt},
        {"https://h.example?", "https", "h.example", std::nullopt, "", "", std::nullopt},
        {"https://h.example:/p", "https", "h.example", std::nullopt, "/p", std::nullopt, std::nullopt},
        {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com", std::nullopt,
         std::nullopt},
        {"file:///tmp/x", "file", std::nullopt, std::nullopt, "/tmp/x", std::nullopt, std::nullopt},
        {"a/b?c#d", "", std::nullopt, std::nullopt, "a/b", "c", "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::fromString(c.text);
        ASSERT_TRUE(url);
        // Parsing must not normalise the text, not even the escaped host letter or the empty port.
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->relativePath(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(URLTest, UserAndPasswordAreDecoded) {
    // The first unescaped ":" ends the user name, so the later one belongs to the password.
    // Splitting comes before decoding: "us%40er" becomes "us@er" without its "@" being taken for
    // the start of the host.
    const auto url = URL::fromString("ftp://us%40er:p%3Ass:w@h.example/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user(), "us@er");
    EXPECT_EQ(url->password(), "p:ss:w");
    EXPECT_EQ(url->host(), "h.example");
    EXPECT_EQ(URL::fromString("https://h/")->user(), std::nullopt);
}

TEST(URLTest, OriginKeepsThePortAndDropsTheRest) {
    EXPECT_EQ(URL::fromString("https://u:p@h.example:8443/p/q?x=1#f")->origin(), "https://h.example:8443");
    EXPECT_EQ(URL::fromString("https://h.example/p?x=1")->origin(), "https://h.example");
    // The brackets that host() strips have to return here, or the address and the port would run
    // together.
    EXPECT_EQ(URL::fromString("http://[::1]:8080/x")->origin(), "http://[::1]:8080");
    // With no host, nothing follows the two slashes.
    EXPECT_EQ(URL::fromString("mailto:x@y")->origin(), "mailto://");
}

TEST(URLTest, PathComponentsSplitBeforeDecoding) {
    struct Case {
        const char* text;
        std::vector<std::string> components;
        std::string last;
    };
    const Case cases[] = {
        {"https://h/a/b/", {"/", "a", "b"}, "b"},
        {"https://h/3ds/3dsAuthenticationCompletion.jsp?success=true",
         {"/", "3ds", "3dsAuthenticationCompletion.jsp"},
         "3dsAuthenticationCompletion.jsp"},
        {"https://h/x%2Fy//z%20w", {"/", "x/y", "z w"}, "z w"},
        {"https://h/", {"/"}, "/"},
        {"https://h", {}, ""},
        {"a/b", {"a", "b"}, "b"},
    };
    for (const auto& c : cases) {
        const auto url = URL::fromString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->pathComponents(), c.components) << c.text;
        EXPECT_EQ(url->lastPathComponent(), c.last) << c.text;
    }
}

// The addition goes at the end of the path, ahead of any query or fragment. Slashes inside the
// component still separate segments, but "?", "#" and "%" are escaped so that they cannot start
// another part. For "mailto:" the two leading slashes shrink to one; kept as they were, "//a:b"
// would read back as a host and port.
TEST(URLTest, AppendingPathComponentJoinsWithOneSlashAndEscapes) {
    struct Case {
        const char* base;
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h.example/base?q=1#f", "x y/z", "https://h.example/base/x%20y/z?q=1#f"},
        {"https://h.example", "p", "https://h.example/p"},
        {"https://h.example/base/", "/p", "https://h.example/base/p"},
        {"https://h.example/base", "a?b#c%d", "https://h.example/base/a%3Fb%23c%25d"},
        {"mailto:", "//a:b", "mailto:/a:b"},
    };
    for (const auto& c : cases) {
        const URL appended = URL::fromString(c.base)->appendingPathComponent(c.component);
        EXPECT_EQ(appended.absoluteString(), c.expected) << c.base;
        // The text reads back as the same URL.
        const auto reparsed = URL::fromString(appended.absoluteString());
        ASSERT_TRUE(reparsed) << c.expected;
        EXPECT_EQ(reparsed->path(), appended.path());
    }
}

TEST(URLTest, FileURLRoundTripsItsPath) {
    // The file name holds "%", "#" and "?", each of which would change the meaning of the URL if
    // written unescaped.
    const std::filesystem::path path = "/tmp/a b/100%#1?.json";
    const URL url = URL::fileURL(path);
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b/100%25%231%3F.json");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.filePath(), path);
    EXPECT_EQ(url.lastPathComponent(), "100%#1?.json");
    // A relative path is made absolute against the current directory, so the result depends on
    // where the process runs when the URL is made.
    EXPECT_EQ(URL::fileURL("rel/x.txt").filePath(), std::filesystem::current_path() / "rel/x.txt");
    // The scheme is compared without regard to case, although scheme() returns it as written.
    EXPECT_TRUE(URL::fromString("FILE:///x")->isFileURL());
    EXPECT_FALSE(URL::fromString("https://h/x")->isFileURL());
}

TEST(URLEncodingTest, EncodingWithTheFragmentSetEscapesEscapesAndHashes) {
    // Re-encoding a page's URL text keeps its query values in their written
    // form and folds a "#" into the last value.
    const std::string reencoded =
        platform::percentEncode("https://h/3dswidget?fdstatus=a%20b#f", platform::URLCharacterSet::fragment);
    // The "%" itself is escaped, so %20 turns into %2520, and "#" turns into %23. The "?" and "="
    // are allowed in a fragment and stay, so the query can still be parsed.
    EXPECT_EQ(reencoded, "https://h/3dswidget?fdstatus=a%2520b%23f");
    const auto components = URLComponents::fromString(reencoded);
    ASSERT_TRUE(components);
    // Reading the items decodes once, which undoes the extra layer and leaves the "%20" as the
    // page had written it.
    EXPECT_EQ(components->queryItems(), (std::vector<URLQueryItem>{{"fdstatus", "a%20b#f"}}));
}

// One broken escape makes the whole result nullopt; there is no partial output. Hex digits are
// accepted in either case.
TEST(URLEncodingTest, DecodingRejectsBrokenEscapes) {
    EXPECT_EQ(platform::percentDecode("a%20b%2f%E2%82%AC"), "a b/\xE2\x82\xAC");
    EXPECT_EQ(platform::percentDecode("100%"), std::nullopt);
    EXPECT_EQ(platform::percentDecode("%4"), std::nullopt);
    EXPECT_EQ(platform::percentDecode("%G0"), std::nullopt);
}

// A missing list stands for a URL without "?", an empty list for one that ends in "?".
struct QueryItemsCase {
    const char* text;
    std::optional<std::vector<URLQueryItem>> items;
};

// Items are split at "&", then at the first "=", and decoded last. "n%20ame=v=w" therefore has the
// value "v=w", and %26 can put a "&" inside a value. An item without "=" has no value, while "c="
// has an empty one. A "+" stays a plus and is not read as a space.
TEST(URLComponentsTest, ParsesQueryItems) {
    using Items = std::vector<URLQueryItem>;
    const QueryItemsCase cases[] = {
        {"s://h/p?a=1&b&c=", Items{{"a", "1"}, {"b", std::nullopt}, {"c", ""}}},
        {"s://h/p", std::nullopt},
        {"s://h/p?", Items{}},
        {"s://h/p?x=%26%3D%20%2B&y=a+b", Items{{"x", "&= +"}, {"y", "a+b"}}},
        {"s://h/p?n%20ame=v=w&=v", Items{{"n ame", "v=w"}, {"", "v"}}},
        {"s://h/p?a&&b", Items{{"a", std::nullopt}, {"", std::nullopt}, {"b", std::nullopt}}},
        {"s://h/p?transactionInfo=eyJhIjoxfQ+/==#f", Items{{"transactionInfo", "eyJhIjoxfQ+/=="}}},
    };
    for (const auto& c : cases) {
        const auto components = URLComponents::fromString(c.text);
        ASSERT_TRUE(components) << c.text;
        EXPECT_EQ(components->queryItems(), c.items) << c.text;
    }
}

TEST(URLComponentsTest, SetQueryItemsEscapesSeparatorsAndRoundTrips) {
    auto components = URLComponents::fromString("https://wallet.example.com/wallet/checkout");
    ASSERT_TRUE(components);
    const std::vector<URLQueryItem> items = {
        {"q", "a&b=c#d e%f+g/h?i"},
        {"k&=", "caf\xC3\xA9"},
        {"flag", std::nullopt},
        {"empty", ""},
    };
    components->setQueryItems(items);
    // Characters that would end an item or the query are escaped, while "+", "/" and "?" stay as
    // they are. The bare "+" survives the round trip because parsing does not turn it into a
    // space.
    EXPECT_EQ(components->percentEncodedQuery(), "q=a%26b%3Dc%23d%20e%25f+g/h?i&k%26%3D=caf%C3%A9&flag&empty=");
    const auto text = components->string();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "https://wallet.example.com/wallet/checkout?q=a%26b%3Dc%23d%20e%25f+g/h?i&k%26%3D=caf%C3%A9&flag&empty=");
    const auto url = URL::fromString(*text);
    ASSERT_TRUE(url);
    // Equality covers the optional values too: "flag" must come back without a value and "empty"
    // with an empty one.
    EXPECT_EQ(URLComponents(*url).queryItems(), items);
    EXPECT_EQ(url->fragment(), std::nullopt);

    // The empty list keeps the "?", and nullopt below removes the query altogether, matching how
    // the two are told apart when parsing.
    components->setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(components->string(), "https://wallet.example.com/wallet/checkout?");
    components->setQueryItems(std::nullopt);
    EXPECT_EQ(components->string(), "https://wallet.example.com/wallet/checkout");
}

// These setters take text that is already escaped and check it rather than repair it. Escaping a
// second time would turn %2B into %252B and change the value.
TEST(URLComponentsTest, PercentEncodedSettersRefuseTextTheirPartCannotHold) {
    URLComponents components;
    EXPECT_THROW(components.setPercentEncodedQuery("a b"), platform::InternalException);
    EXPECT_THROW(components.setPercentEncodedQuery("a=%zz"), platform::InternalException);
    EXPECT_THROW(components.setPercentEncodedPath("/a#b"), platform::InternalException);
    // The raw "&" would split this one item into two when the query is read back.
    EXPECT_THROW(components.setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"a", "b&c"}}),
                 platform::InternalException);
    EXPECT_THROW(components.setScheme("1https"), platform::InternalException);
    EXPECT_THROW(components.setPort(-1), platform::InternalException);
    components.setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"v", "a%2Bb"}});
    EXPECT_EQ(components.percentEncodedQuery(), "v=a%2Bb");
    // The escape is kept as given in the query text and decoded once on this read.
    EXPECT_EQ(components.queryItems(), (std::vector<URLQueryItem>{{"v", "a+b"}}));
}

TEST(URLComponentsTest, BuildsURLsFromParts) {
    URLComponents components;
    // With no part set the text would be empty, which is not accepted as a URL either.
    EXPECT_EQ(components.url(), std::nullopt);
    components.setScheme("https");
    components.setHost("h.example");
    components.setPort(8443);
    components.setPath("/a b/c");
    components.setQuery("x=1 2");
    components.setFragment("top #1");
    // Each setter received decoded text, and each part is escaped by its own rules. The getters
    // below return that text unchanged.
    EXPECT_EQ(components.string(), "https://h.example:8443/a%20b/c?x=1%202#top%20%231");
    EXPECT_EQ(components.path(), "/a b/c");
    EXPECT_EQ(components.query(), "x=1 2");
    EXPECT_EQ(components.fragment(), "top #1");

    // Colons in a host would be confused with the port separator, so the address is written in
    // brackets; host() gives it back without them.
    components.setHost("::1");
    EXPECT_EQ(components.string(), "https://[::1]:8443/a%20b/c?x=1%202#top%20%231");
    EXPECT_EQ(components.url()->host(), "::1");

    // An authority needs an absolute path; without a scheme the first segment
    // may not hold ":".
    components.setPath("relative");
    EXPECT_EQ(components.url(), std::nullopt);
    URLComponents bare;
    bare.setPath("a:b");
    EXPECT_EQ(bare.url(), std::nullopt);
    bare.setScheme("urn");
    EXPECT_EQ(bare.string(), "urn:a:b");
}

// Each part keeps its written spelling next to its decoded value. The port stays "0080" in the
// text while port() answers 80, and %2F in the path is not turned into a separator. The zone in
// the host is written "%25en0" and read as "%en0".
TEST(URLComponentsTest, ComponentsOfAURLWriteItBackUnchanged) {
    const char* text = "https://u:p%40@[fe80::1%25en0]:0080/a%2Fb/?q=%20+&r#f/?";
    const auto url = URL::fromString(text);
    ASSERT_TRUE(url);
    const URLComponents components(*url);
    EXPECT_EQ(components.string(), text);
    EXPECT_EQ(components.host(), "fe80::1%en0");
    EXPECT_EQ(components.port(), 80);
    EXPECT_EQ(URLComponents::fromString("file:///x")->host(), "");
    EXPECT_EQ(URLComponents::fromString("mailto:x")->host(), std::nullopt);
    EXPECT_EQ(URLComponents::fromString("a b"), std::nullopt);
}

}  // namespace
