// Payment cards on their way into the store and back: 10,000 records saved
// through the storage manager's SQLite access (one insertRecords call, one
// save, as the wallet stores write a batch) and fetched back with
// getAllRecords, against the same rows written with the sqlite3 C API (a
// prepared INSERT in one transaction, WAL journal like the store) and read
// with a prepared SELECT of every column. Each iteration starts on a fresh,
// already opened, empty store; main() prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVSQLiteStorageAccess.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Sandbox.h"

namespace {

// Both benchmarks build, check and count with this one number, so their times cover the same
// amount of work.
constexpr int kRecords = 10000;

// One wallet's row with its own storage. The plain benchmark binds these buffers without copying
// them, so the shared list must stay unchanged while it runs.
struct CardRow {
    std::string walletId;
    platform::Bytes cards;
};

// Rows shaped as the wallet keeps them: a wallet id and its cards as a
// serialized JSON list.
const std::vector<CardRow>& rows() {
    // Built once on first use and kept for the process. Each benchmark fetches its batch before
    // its loop starts, so building and serializing the cards stay out of the timing.
    static const std::vector<CardRow> shared = [] {
        std::vector<CardRow> list;
        list.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            // Starting at 100000 keeps every id at six digits: i = 0 gives 100000 and i = 9999
            // gives 109999. The wallet ids are therefore distinct and the rows equal in size.
            const std::string id = std::to_string(100000 + i);
            nlohmann::json cards = nlohmann::json::array();
            // Each inner pair starts with a string, so the JSON library reads the braces as an
            // object rather than an array of arrays.
            cards.push_back({{"cardId", "CARD-" + id + "-1"},
                             {"brand", "VISA"},
                             {"lastFour", "4242"},
                             {"expiry", "12/29"},
                             {"nickname", "Everyday card"},
                             {"isDefault", true}});
            cards.push_back({{"cardId", "CARD-" + id + "-2"},
                             {"brand", "MASTERCARD"},
                             {"lastFour", "5100"},
                             {"expiry", "03/28"},
                             {"nickname", "Travel"},
                             {"isDefault", false}});
            list.push_back({"6F9619FF-8B86-D011-B42D-" + id + "FF", platform::toBytes(cards.dump())});
        }
        return list;
    }();
    return shared;
}

// The same rows as the dictionaries insertRecords takes.
const nlohmann::json& records() {
    static const nlohmann::json shared = [] {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& row : rows()) {
            // A JSON binary value keeps the cards as raw bytes instead of an array of numbers.
            list.push_back({{"walletId", row.walletId}, {"cards", nlohmann::json::binary(row.cards)}});
        }
        return list;
    }();
    return shared;
}

std::filesystem::path benchRoot() {
    static const std::filesystem::path root = [] {
        // The process id keeps two runs on one machine out of each other's directories.
        auto path = std::filesystem::temp_directory_path() / ("storage-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        // Set once, before a store is opened, because both benchmarks call benchRoot ahead of
        // their loops.
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(TRQ_BENCH_BUNDLE_DIR));
        return path;
    }();
    return root;
}

// A new, empty sandbox root for each iteration.
std::filesystem::path freshRoot() {
    // The benchmark library may call a benchmark several times with growing iteration counts. A
    // static counter carries on across those calls and across both benchmarks (root-1, root-2,
    // ...), so no directory name comes up twice in a run. It has no lock; neither benchmark is
    // registered with threads.
    static int roots = 0;
    auto path = benchRoot() / ("root-" + std::to_string(++roots));
    std::filesystem::create_directories(path);
    platform::Sandbox::setRoot(path);
    return path;
}

void BM_StorageManagerInsertAndFetch(benchmark::State& state) {
    benchRoot();
    const auto& batch = records();
    for (auto _ : state) {
        state.PauseTiming();
        const auto root = freshRoot();
        // The storage object is made after freshRoot has moved the sandbox root. The count below
        // must then be zero, which shows that no records carried over from an earlier iteration.
        TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));
        auto store = TRVStorageManager::SQLiteStoreForEntity("PaymentCard");
        // Opens the store, so the timing holds only the records' work.
        if (store->getAllRecordCounts() != 0) {
            state.SkipWithError("the fresh store is not empty");
            return;
        }
        state.ResumeTiming();

        if (!store->insertRecords(batch)) {
            state.SkipWithError("the save failed");
            return;
        }
        const auto fetched = store->getAllRecords();
        // A missing result and a short one both fail the run, so a partial fetch cannot pass as a
        // fast one.
        if (!fetched || fetched->size() != static_cast<std::size_t>(kRecords)) {
            state.SkipWithError("the fetch did not answer every record");
            return;
        }
        // Reading both fields of every record puts the cost of getting the values out into the
        // timing. An absent value adds zero, and DoNotOptimize keeps the compiler from dropping
        // the sum.
        std::size_t bytes = 0;
        for (const auto& record : *fetched) {
            const auto walletId = record->stringValue("walletId");
            const auto cards = record->dataValue("cards");
            bytes += (walletId ? walletId->size() : 0) + (cards ? cards->size() : 0);
        }
        benchmark::DoNotOptimize(bytes);

        state.PauseTiming();
        // The store and the storage object are let go before the directory under them is deleted,
        // all with the timer stopped.
        store.reset();
        TRVStorageManager::setSQLiteStorage(nullptr);
        std::filesystem::remove_all(root);
        state.ResumeTiming();
    }
    // One item is one record both inserted and fetched: 5 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// Wall-clock time also counts waiting, such as for the disk, which CPU time would leave out.
BENCHMARK(BM_StorageManagerInsertAndFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

// True only when all the SQL in the string succeeds; the error text is not kept.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void BM_SQLitePreparedInsertAndFetch(benchmark::State& state) {
    benchRoot();
    const auto& batch = rows();
    for (auto _ : state) {
        state.PauseTiming();
        const auto root = freshRoot();
        sqlite3* db = nullptr;
        // The checks short-circuit, so the table is created only on an open database in WAL mode.
        // Closing is valid on failure too, as sqlite3_close accepts a null handle.
        if (sqlite3_open((root / "cards.sqlite").c_str(), &db) != SQLITE_OK || !exec(db, "PRAGMA journal_mode=WAL") ||
            !exec(db, "CREATE TABLE PaymentCard (pk INTEGER PRIMARY KEY, walletId TEXT, cards BLOB)")) {
            sqlite3_close(db);
            state.SkipWithError("cannot make the plain table");
            return;
        }
        state.ResumeTiming();

        sqlite3_stmt* insert = nullptr;
        // From here ok carries the first failure forward: later steps are skipped, and the result
        // is reported once, after the cleanup.
        bool ok = exec(db, "BEGIN") && sqlite3_prepare_v2(db, "INSERT INTO PaymentCard (walletId, cards) VALUES (?, ?)",
                                                          -1, &insert, nullptr) == SQLITE_OK;
        for (const auto& row : batch) {
            if (!ok) {
                break;
            }
            // SQLITE_STATIC makes SQLite use the row's memory in place. That holds because the
            // rows are static and outlive the statement.
            sqlite3_bind_text(insert, 1, row.walletId.data(), static_cast<int>(row.walletId.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 2, row.cards.data(), static_cast<int>(row.cards.size()), SQLITE_STATIC);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before it can take new values. The old bindings
            // survive the reset and are overwritten by the next row.
            sqlite3_reset(insert);
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(insert);
        // After a failed insert nothing is committed, and closing the database rolls the open
        // transaction back.
        ok = ok && exec(db, "COMMIT");

        // Read into owned values, as a caller keeping the records would.
        std::vector<CardRow> fetched;
        fetched.reserve(kRecords);
        sqlite3_stmt* select = nullptr;
        ok = ok &&
             sqlite3_prepare_v2(db, "SELECT pk, walletId, cards FROM PaymentCard", -1, &select, nullptr) == SQLITE_OK;
        // The loop ends alike on the last row and on an error; the row count checked below tells
        // the two apart.
        while (ok && sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            // The text is asked for before its size, so the size is that of the UTF-8 form. Both
            // pointers last only until the next step, hence the copies.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const int textSize = sqlite3_column_bytes(select, 1);
            const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 2));
            const int blobSize = sqlite3_column_bytes(select, 2);
            fetched.push_back(
                {std::string(text, static_cast<std::size_t>(textSize)), platform::Bytes(blob, blob + blobSize)});
        }
        sqlite3_finalize(select);
        std::size_t bytes = 0;
        for (const auto& row : fetched) {
            bytes += row.walletId.size() + row.cards.size();
        }
        benchmark::DoNotOptimize(bytes);

        // Closing the last connection to a WAL database runs a checkpoint, which is kept out of
        // the timing along with the deletion.
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove_all(root);
        // Tested only after closing and deleting, so a failed run leaves no open handle or
        // directory behind.
        if (!ok || fetched.size() != static_cast<std::size_t>(kRecords)) {
            state.SkipWithError("the plain insert or select failed");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SQLitePreparedInsertAndFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.ratio("BM_StorageManagerInsertAndFetch", "BM_SQLitePreparedInsertAndFetch")) {
        std::printf("storage manager / sqlite3: %.2fx (%d records inserted and fetched per run)\n", *ratio, kRecords);
    }
    // Also clears the roots of iterations that returned early, before their own cleanup.
    std::filesystem::remove_all(benchRoot());
    return 0;
}
