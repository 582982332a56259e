/*
 * Checks how object models are loaded from model files or built from JSON descriptions, what is
 * refused, and when two models count as the same store layout. Some tests write .mom files into a
 * temporary directory with the ModelFiles.h helpers and read them back by path. Others pass a
 * description to fromJSON, or use model(), which throws where fromJSON would return nothing.
 * Expected failures are recognised by the numeric code left in the ErrorPtr out-parameter.
 */
#include "platform/data/ManagedObjectModel.h"

#include <gtest/gtest.h>

#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "tests/platform/data/ModelFiles.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::data::AttributeType;
using platform::data::ManagedObjectModel;
using platform::data::ObjectStoreErrorCode;
using namespace datatest;

TEST(ManagedObjectModelTest, BundledMerchantModelHasItsThreeEntities) {
    platform::ErrorPtr error;
    auto model = ManagedObjectModel::loadFromPath(testsupport::resourceBundlePath() / "TRQMerchantDB.momd", &error);
    ASSERT_TRUE(model) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(model->versionName(), "TRQMerchantDB");
    // Each row gives the entity name, its string key attribute and its binary payload attribute,
    // in the order the loop below unpacks them.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"PaymentCard", "walletId", "cards"},
        {"WalletPreference", "walletId", "rpdDetail"},
        {"Settings", "storeKey", "storeData"},
    };
    // The loop looks up expected names only, so an extra entity in the bundle would go unnoticed
    // without this count.
    ASSERT_EQ(model->entities().size(), expected.size());
    for (const auto& [name, key, data] : expected) {
        auto entity = model->entity(name);
        ASSERT_TRUE(entity) << name;
        // Exactly two attributes plus both lookups below leave no room for an unexpected third
        // one.
        ASSERT_EQ(entity->attributes().size(), 2u) << name;
        ASSERT_TRUE(entity->attribute(key)) << name;
        ASSERT_TRUE(entity->attribute(data)) << name;
        EXPECT_EQ(entity->attribute(key)->type, AttributeType::String);
        EXPECT_EQ(entity->attribute(data)->type, AttributeType::Binary);
        EXPECT_TRUE(entity->attribute(key)->optional);
    }
}

TEST(ManagedObjectModelTest, RejectsDescriptionsThatBreakTheRules) {
    // The entity and attribute names break one naming rule per case, and the label says which when
    // an expectation fails. For the range case, 70000 is above 32767, the largest integer16, while
    // "x" fails for being no number at all.
    const std::vector<std::pair<std::string, List>> cases = {
        {"quote in a name", {entity("Card\"; DROP TABLE x; --", {})}},
        {"space in a name", {entity("Card", {attribute("wallet id", "string")})}},
        {"reserved prefix", {entity("Card", {attribute("z_pk", "integer64")})}},
        {"sqlite prefix", {entity("sqlite_master", {})}},
        {"leading digit", {entity("1Card", {})}},
        {"twice ignoring case", {entity("Card", {attribute("id", "string"), attribute("ID", "string")})}},
        {"entity twice", {entity("Card", {}), entity("card", {})}},
        {"unknown type", {entity("Card", {attribute("id", "uuid")})}},
        {"default of another type", {entity("Card", {attribute("n", "integer16", true, "x")})}},
        {"default out of range", {entity("Card", {attribute("n", "integer16", true, 70000)})}},
        {"no entity list", {}},
    };
    for (const auto& [label, entities] : cases) {
        // A new pointer per case keeps the error of an earlier case from satisfying the checks of
        // a later one.
        platform::ErrorPtr error;
        nlohmann::json description = nlohmann::json::object();
        // The empty list of the last case leaves the "entities" key out altogether, which is
        // different from writing an empty array.
        if (!entities.empty()) {
            description["entities"] = entities;
        }
        EXPECT_FALSE(ManagedObjectModel::fromJSON(description, "V1", &error)) << label;
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->code(), static_cast<std::int64_t>(ObjectStoreErrorCode::InvalidModel)) << label;
    }
}

TEST(ManagedObjectModelTest, VersionedFolderLoadsTheCurrentVersion) {
    testsupport::TempDirectory dir;
    const auto momd = dir.path() / "Shop.momd";
    // The two versions differ by the price attribute, so the loaded model shows which file it came
    // from.
    writeModelVersion(momd, "Shop", {entity("Item", {attribute("name", "string")})});
    writeModelVersion(momd, "Shop 2", {entity("Item", {attribute("name", "string"), attribute("price", "double")})});

    platform::ErrorPtr error;
    EXPECT_FALSE(ManagedObjectModel::loadFromPath(momd, &error)) << "two versions and no marker";
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(ObjectStoreErrorCode::ModelNotFound));

    writeCurrentVersion(momd, "Shop 2");
    // The folder is the same one that failed above; only the marker written in between makes the
    // choice possible.
    auto model = ManagedObjectModel::loadFromPath(momd, nullptr);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->versionName(), "Shop 2");
    EXPECT_TRUE(model->entity("Item")->attribute("price"));
}

TEST(ManagedObjectModelTest, VersionHashFollowsTheStoreLayoutOnly) {
    const auto base = model({entity("Item", {attribute("a", "string"), attribute("b", "integer32")})});
    // The attributes are swapped, b gains the default 4 and the class name changes. None of these
    // alters what a stored row looks like, so the model must stay equivalent to base.
    auto renamed = entity("Item", {attribute("b", "integer32", true, 4), attribute("a", "string")});
    renamed["className"] = "Other";
    const auto reordered = model({renamed});
    // Widening b from integer32 to integer64 is enough to break equivalence, and so is making a
    // required in the next model.
    const auto retyped = model({entity("Item", {attribute("a", "string"), attribute("b", "integer64")})});
    const auto required = model({entity("Item", {attribute("a", "string", false), attribute("b", "integer32")})});
    EXPECT_TRUE(base->isEquivalentTo(*reordered));
    EXPECT_FALSE(base->isEquivalentTo(*retyped));
    EXPECT_FALSE(base->isEquivalentTo(*required));
}

TEST(ManagedObjectModelTest, VersionPathsListFolderVersionsBeforeTopLevelModels) {
    testsupport::TempDirectory dir;
    // The files are written in exactly the reverse of the expected order, so a listing that merely
    // followed creation order would fail.
    writeModelVersion(dir.path(), "Loose", {entity("A", {})});
    writeModelVersion(dir.path() / "B.momd", "B2", {entity("A", {})});
    writeModelVersion(dir.path() / "B.momd", "B1", {entity("A", {})});
    writeModelVersion(dir.path() / "A.momd", "A1", {entity("A", {})});
    auto bundle = platform::Bundle::atPath(dir.path());
    ASSERT_TRUE(bundle);
    std::vector<std::string> names;
    for (const auto& path : ManagedObjectModel::versionPathsInBundle(*bundle)) {
        // The stem drops both the folder and the .mom extension, leaving the version name to
        // compare.
        names.push_back(path.stem().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "B1", "B2", "Loose"}));
}

}  // namespace
