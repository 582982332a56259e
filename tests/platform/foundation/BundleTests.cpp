/*
 * Checks how a folder on disk is opened as a bundle and then asked for its info object, resource
 * paths, nested bundles and localized texts. The fixture writes one sample tree into a temporary
 * directory before each test, and the tests open it through a helper that builds a new bundle per
 * call. Tests about cached state therefore keep one bundle pointer, while a second call to the
 * helper shows the state of the disk. Expected failures come back as null, an empty optional, an
 * empty list or a fallback text, not as exceptions.
 */
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an output stream does not create them. The unnamed
// stream closes at the end of its statement, so the text is on disk when the function returns;
// writing to an existing file replaces its content.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class BundleTest : public ::testing::Test {
protected:
    // temp_ is declared last in the class but is still constructed before this body runs, so
    // root() is usable here.
    BundleTest() {
        writeText(root() / "Info.json", R"({"CFBundleName": "Shop", "SDKConfig": {"HOST": "a.test"}})");
        writeText(root() / "b.cer", "B");
        writeText(root() / "a.cer", "A");
        // Two near misses for type "cer": this file merely contains ".cer" inside its name, and
        // folder.cer below has the right ending but is a directory.
        writeText(root() / "c.cer.txt", "C");
        writeText(root() / "README", "r");
        writeText(root() / "certs" / "d.cer", "D");
        fs::create_directories(root() / "folder.cer");
        writeText(root() / "Inner.bundle" / "Info.json", R"({"CFBundleName": "Inner"})");
        writeText(root() / "Shop.strings", R"({"greeting": "Hello", "blank": "", "count": 3})");
        writeText(root() / "Broken.strings", R"({"greeting": "Hel)");
        writeText(root() / "List.strings", R"(["greeting"])");
        writeText(root() / "Localizable.strings", R"({"greeting": "Default"})");
    }

    // The bundle sits one level below the temporary directory, so "../Shop.bundle" leads back to a
    // folder that exists. Paths refused with that prefix are thus refused for leaving the bundle,
    // not for missing files.
    fs::path root() const { return temp_.path() / "Shop.bundle"; }
    std::shared_ptr<platform::Bundle> bundle() const { return platform::Bundle::atPath(root()); }

    testsupport::TempDirectory temp_;
};

TEST_F(BundleTest, OnlyFoldersAreBundles) {
    EXPECT_NE(bundle(), nullptr);
    EXPECT_EQ(bundle()->path(), root());
    EXPECT_EQ(platform::Bundle::atPath(root() / "missing"), nullptr);
    EXPECT_EQ(platform::Bundle::atPath(root() / "README"), nullptr);
    EXPECT_EQ(platform::Bundle::atPath(fs::path()), nullptr);
}

TEST_F(BundleTest, InfoDictionaryIsTheObjectOrEmpty) {
    EXPECT_EQ(bundle()->infoDictionary()["SDKConfig"]["HOST"], "a.test");
    // nullptr: no Info.json at all.
    for (const char* contents : {static_cast<const char*>(nullptr), "", "not json {", "[1, 2]", "\"text\"", "null"}) {
        SCOPED_TRACE(contents ? contents : "(missing)");
        // A fresh directory per case keeps the Info.json of one case from being seen by the next.
        testsupport::TempDirectory other;
        if (contents != nullptr) {
            writeText(other.path() / "Info.json", contents);
        }
        auto plain = platform::Bundle::atPath(other.path());
        ASSERT_NE(plain, nullptr);
        // Unparsable text and valid JSON of another kind, such as an array or null, both give an
        // empty object, so callers can look up keys without checking the kind first.
        EXPECT_EQ(plain->infoDictionary(), nlohmann::json::object());
    }
}

TEST_F(BundleTest, ResourcesByNameAndType) {
    auto b = bundle();
    EXPECT_EQ(b->pathForResource("a", "cer"), root() / "a.cer");
    // The type may carry its leading dot or not, and an empty type takes the name as the whole
    // file name. A directory such as Inner.bundle also counts as a resource here.
    EXPECT_EQ(b->pathForResource("a", ".cer"), root() / "a.cer");
    EXPECT_EQ(b->pathForResource("README", ""), root() / "README");
    EXPECT_EQ(b->pathForResource("Inner", "bundle"), root() / "Inner.bundle");
    EXPECT_EQ(b->pathForResource("d", "cer", "certs"), root() / "certs" / "d.cer");
    for (auto [name, type, subdirectory] : {
             // The lookup does not descend into subfolders by itself. The cases with ".." would
             // reach existing paths if they were simply joined, and joining "/" would replace the
             // root altogether.
             std::tuple{"d", "cer", ""},  // only in a subdirectory
             std::tuple{"a", "pem", ""},
             std::tuple{"", "cer", ""},
             std::tuple{"../Shop.bundle/a", "cer", ""},
             std::tuple{"..", "", ""},
             std::tuple{"a", "cer", "../Shop.bundle"},
             std::tuple{"a", "cer", "/"},
         }) {
        EXPECT_EQ(b->pathForResource(name, type, subdirectory), std::nullopt)
            << name << "." << type << " in " << subdirectory;
    }
}

TEST_F(BundleTest, ResourcesOfTypeAreRegularFilesSortedByName) {
    auto b = bundle();
    // b.cer is written before a.cer, so this order comes from sorting and not from creation.
    EXPECT_EQ(b->pathsForResourcesOfType("cer"), (std::vector<fs::path>{root() / "a.cer", root() / "b.cer"}));
    EXPECT_EQ(b->pathsForResourcesOfType("cer", "certs"), (std::vector<fs::path>{root() / "certs" / "d.cer"}));
    EXPECT_TRUE(b->pathsForResourcesOfType("pem").empty());
    EXPECT_TRUE(b->pathsForResourcesOfType("cer", "../Shop.bundle").empty());
    // The nine are Info.json, README, c.cer.txt, two .cer files and four .strings files; the
    // directories are not counted.
    EXPECT_EQ(b->pathsForResourcesOfType("").size(), 9u) << "every file at the root";
}

TEST_F(BundleTest, NestedBundleWithOrWithoutSuffixIsOneObject) {
    auto b = bundle();
    auto inner = b->nestedBundle("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->path(), root() / "Inner.bundle");
    EXPECT_EQ(inner->infoDictionary()["CFBundleName"], "Inner");
    // Comparing shared pointers compares addresses, so both spellings must yield the same object,
    // not two equal ones.
    EXPECT_EQ(b->nestedBundle("Inner.bundle"), inner);
    EXPECT_EQ(b->nestedBundle("Missing"), nullptr);
    // With the suffix added this would name the outer bundle itself, which exists, yet it is
    // refused.
    EXPECT_EQ(b->nestedBundle("../Shop"), nullptr);
    EXPECT_EQ(b->nestedBundle(""), nullptr);
}

TEST_F(BundleTest, LocalizedStringFallbacks) {
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    // The order of choice is the string in the table, then a non-empty fallback value, then the
    // key. A table that is broken, absent, outside the bundle or not an object acts like one
    // without the key, and an empty table name selects Localizable.
    const Case cases[] = {
        {"greeting", "", "Shop", "Hello"},
        {"greeting", "Fallback", "Shop", "Hello"},
        {"blank", "Fallback", "Shop", ""},  // an empty text is still a text
        {"missing", "Fallback", "Shop", "Fallback"},
        {"missing", "", "Shop", "missing"},
        {"count", "", "Shop", "count"},  // not a string
        {"greeting", "", "Broken", "greeting"},
        {"greeting", "Fallback", "List", "Fallback"},
        {"greeting", "", "NoSuchTable", "greeting"},
        {"greeting", "", "../Shop.bundle/Shop", "greeting"},
        {"greeting", "", "", "Default"},
    };
    auto b = bundle();
    for (const auto& c : cases) {
        EXPECT_EQ(b->localizedString(c.key, c.value, c.table), c.expected)
            << c.key << " / " << c.value << " / " << c.table;
    }
}

TEST_F(BundleTest, StringTableIsReadOnce) {
    auto b = bundle();
    EXPECT_EQ(b->localizedString("greeting", "", "Shop"), "Hello");
    // The rewrite happens after the first lookup, so the old text below can come only from memory
    // held by b.
    writeText(root() / "Shop.strings", R"({"greeting": "Changed"})");
    EXPECT_EQ(b->localizedString("greeting", "", "Shop"), "Hello");
    EXPECT_EQ(bundle()->localizedString("greeting", "", "Shop"), "Changed") << "a new bundle reads afresh";
}

TEST_F(BundleTest, LibraryBundleRegistry) {
    auto b = bundle();
    platform::Bundle::setLibraryBundle(b);
    EXPECT_EQ(platform::Bundle::libraryBundle(), b);
    // The registry outlives the test, so it is cleared before the bundle's temporary folder
    // disappears.
    platform::Bundle::setLibraryBundle(nullptr);
    EXPECT_EQ(platform::Bundle::libraryBundle(), nullptr);
}

}  // namespace
