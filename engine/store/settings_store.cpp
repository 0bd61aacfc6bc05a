/*
 * Keeps typed settings in a single SQLite table and recovers when the database can't be used. Open
 * builds everything the other methods need, from the connection and table to the four prepared
 * statements, and Close undoes it. Getters go through ReadRow and setters through Write, each
 * passing a small callback that handles just the value column. Errors from those calls meet in
 * Failed, which may replace the whole database, so a statement pointer must not be used after
 * Failed returns. A null statement means that no database is usable: reads then give defaults, and
 * writes and deletes do nothing.
 */
#include "engine/store/settings_store.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace stage {
namespace {

std::string Timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime_r fills a caller-owned struct, unlike localtime, which returns a pointer to shared
    // storage.
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The result is 15 characters (8 digits, a dash, 6 digits), well within the 32-byte buffer,
    // and has no characters that are awkward in a file name.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may leave the message null, for example when it runs out of memory, so the
        // generic text for the result code stands in.
        error = message ? message : sqlite3_errstr(rc);
        // The message was allocated by SQLite and must go back through sqlite3_free, which accepts
        // null.
        sqlite3_free(message);
        return false;
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    // The error is dropped here on purpose of flow: if the folder is still missing, Open fails
    // next and the recovery path reports it.
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), error);
    if (Open(path_)) return;
    // The reason becomes a std::string before MoveAside runs, so it survives the Close in there
    // that invalidates SQLite's own message buffer.
    MoveAside(db_ ? sqlite3_errmsg(db_) : "it could not be opened");
    OpenFresh();
}

SettingsStore::~SettingsStore() {
    Close();
}

SettingsStore::SettingsStore(Engine&)
    : SettingsStore(Application::persistentDataPath() / "settings.db") {}

SettingsStore& SettingsStore::Main() {
    if (!Engine::Exists())
        throw std::logic_error(
            "SettingsStore::Main(): no engine is running (the stored settings belong to one)");
    return Engine::Current().Service<SettingsStore>();
}

bool SettingsStore::Open(const std::filesystem::path& file) {
    // Makes Open callable repeatedly: OpenFresh calls it after a failed attempt, which can leave a
    // connection and some statements behind.
    Close();
    int rc = sqlite3_open_v2(file.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // A failed open usually still yields a handle. It stays in db_ so that the caller can read the
    // error text, and the next Close releases it.
    if (rc != SQLITE_OK) return false;
    // Waits up to 2000 ms for another connection's lock before a statement fails as busy. It is
    // set before the check below, which already needs to read the file.
    sqlite3_busy_timeout(db_, 2000);
    std::string error;
    // quick_check reads every page: a damaged file shows here rather than on some later read.
    sqlite3_stmt* check = nullptr;
    // The chain stops at the first failure, so the column is read only when a row exists. A sound
    // database gives a single row "ok"; otherwise the first row describes a problem and the
    // comparison fails.
    bool healthy =
        sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!healthy) return false;
    // For ":memory:" SQLite keeps its memory journal and reports no error, so the same sequence
    // serves the fallback store too.
    if (!Exec(db_, "PRAGMA journal_mode=WAL", error) ||
        !Exec(db_, "PRAGMA synchronous=FULL", error) ||
        !Exec(db_,
              // No declared type for value: it keeps exactly what was bound ("0123" stays text).
              "CREATE TABLE IF NOT EXISTS settings ("
              " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
              error)) {
        return false;
    }
    return Prepare();
}

bool SettingsStore::Prepare() {
    // The persistent flag tells SQLite that the statement will be kept and reused for long. The
    // four prepared here live until Close.
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
               SQLITE_OK;
    };
    // Runs after the table exists, since preparing against a missing table fails. If a later
    // statement fails, the earlier ones remain set until the next Close.
    return prepare("SELECT kind, value FROM settings WHERE key = ?1", &select_) &&
           prepare(
               "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3)"
               " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
               &upsert_) &&
           prepare("DELETE FROM settings WHERE key = ?1", &erase_) &&
           prepare("DELETE FROM settings", &eraseAll_);
}

void SettingsStore::Close() {
    // Statements are finalized before their connection and nulled, so a second Close is harmless
    // and the null checks in the other methods hold.
    for (sqlite3_stmt** statement : {&select_, &upsert_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SettingsStore::MoveAside(const std::string& reason) {
    // The connection has to let go of the file before it is renamed, or it would go on working on
    // the moved file.
    Close();
    std::filesystem::path aside = path_;
    // Appends to the file name itself, where /= would add a path component.
    aside += ".corrupt-" + Timestamp();
    Log::Error("stored settings " + path_.string() + " are unusable (" + reason + "); moved to " +
               aside.string() + " and starting with empty settings");
    std::error_code error;
    std::filesystem::rename(path_, aside, error);
    // If the file can't be renamed it is deleted, giving up its contents so that the next Open
    // doesn't meet the same file again.
    if (error) std::filesystem::remove(path_, error);
    // The write-ahead log and its index belong to the old file; a fresh database must not
    // pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = path_;
        side += suffix;
        std::filesystem::path sideAside = aside;
        sideAside += suffix;
        // An error here is ignored, because often there is no such side file to move. Each keeps
        // its suffix after the new name, which is how SQLite pairs it with the moved database.
        std::filesystem::rename(side, sideAside, error);
    }
}

void SettingsStore::OpenFresh() {
    if (Open(path_)) return;
    Log::Error("stored settings " + path_.string() + " cannot be created (" +
               std::string(db_ ? sqlite3_errmsg(db_) : "no database") +
               "); settings last only for this run");
    // Set before the memory database is opened, so that Failed no longer moves files for a store
    // that isn't using one.
    persistent_ = false;
    if (!Open(":memory:")) {
        // Drops whatever the failed attempt left, so the statements are null and each later call
        // takes its early return.
        Close();
        Log::Error("stored settings: not even an in-memory database could be made");
    }
}

void SettingsStore::Failed(const std::string& what) {
    // The code is copied first because MoveAside closes the connection it comes from. Other
    // errors, such as a full disk or a lock, are only logged and the database stays in use.
    int code = db_ ? sqlite3_errcode(db_) : SQLITE_ERROR;
    Log::Error("stored settings: " + what +
               " failed: " + std::string(db_ ? sqlite3_errmsg(db_) : "no database"));
    // A file that turned bad under us is replaced, as at start-up.
    if ((code == SQLITE_CORRUPT || code == SQLITE_NOTADB) && persistent_) {
        MoveAside(sqlite3_errstr(code));
        OpenFresh();
    }
}

bool SettingsStore::ReadRow(const std::string& key, Kind kind,
                            const std::function<void(sqlite3_stmt*)>& take) {
    if (!select_) return false;
    sqlite3_reset(select_);
    // Passes the length explicitly, so a key may contain zero bytes; SQLITE_TRANSIENT makes SQLite
    // copy the text.
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(select_);
    bool found = false;
    if (rc == SQLITE_ROW) {
        // A row of another kind counts as not found: after SetInt("volume", 3), GetFloat("volume",
        // 1) returns 1.
        if (sqlite3_column_int(select_, 0) == static_cast<int>(kind)) {
            // Must run before the reset below, which invalidates the row's column data.
            take(select_);
            found = true;
        }
    } else if (rc != SQLITE_DONE) {
        // The reset keeps the step's error on the connection, so Failed can still read it.
        sqlite3_reset(select_);
        Failed("reading '" + key + "'");
        return false;
    }
    // Ends the read; a statement left on its row would hold its read transaction open.
    sqlite3_reset(select_);
    return found;
}

void SettingsStore::Write(const std::string& key, Kind kind,
                          const std::function<void(sqlite3_stmt*)>& bind) {
    if (!upsert_) return;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(kind));
    // The callback binds only parameter 3. Bindings survive a reset, so each write must set all
    // three or it would reuse an old value.
    bind(upsert_);
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE) Failed("writing '" + key + "'");
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) {
    int value = defaultValue;
    ReadRow(key, Kind::Int, [&](sqlite3_stmt* s) { value = sqlite3_column_int(s, 1); });
    return value;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) {
    float value = defaultValue;
    ReadRow(key, Kind::Float,
            [&](sqlite3_stmt* s) { value = static_cast<float>(sqlite3_column_double(s, 1)); });
    return value;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) {
    std::string value = defaultValue;
    ReadRow(key, Kind::Text, [&](sqlite3_stmt* s) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // The text is fetched before its byte count, as SQLite advises, since fetching may convert
        // the value. Using the count keeps embedded zero bytes.
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    });
    return value;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    Write(key, Kind::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void SettingsStore::SetFloat(const std::string& key, float value) {
    Write(key, Kind::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    Write(key, Kind::Text, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

// Looks for the key whatever its kind, so it can return true where a getter of another kind still
// gives its default.
bool SettingsStore::HasKey(const std::string& key) {
    if (!select_) return false;
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(select_);
    // The result code is kept in rc, so the statement can be released before the outcome is
    // judged.
    sqlite3_reset(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Failed("reading '" + key + "'");
    return rc == SQLITE_ROW;
}

void SettingsStore::DeleteKey(const std::string& key) {
    if (!erase_) return;
    sqlite3_reset(erase_);
    sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Deleting a key that isn't there also ends in SQLITE_DONE and is no failure.
    int rc = sqlite3_step(erase_);
    sqlite3_reset(erase_);
    if (rc != SQLITE_DONE) Failed("deleting '" + key + "'");
}

void SettingsStore::DeleteAll() {
    if (!eraseAll_) return;
    sqlite3_reset(eraseAll_);
    int rc = sqlite3_step(eraseAll_);
    sqlite3_reset(eraseAll_);
    if (rc != SQLITE_DONE) Failed("deleting every key");
}

}  // namespace stage
