// stage — stored settings: integer, float and text values by key that outlive the process.
//
// The values live in an SQLite database (by default "settings.db" in the persistent data
// folder). Every Set and Delete is its own transaction with synchronous=FULL in WAL mode, so
// once it returns the value is on disk, and a process killed at any moment leaves either the
// old or the new value, never a torn one. Statements are prepared once and bound, never
// built from keys or values.
//
// A database that cannot be opened or is corrupt is reported in the engine log, moved aside
// ("settings.db.corrupt-<time>") and replaced by a fresh one; if even that fails the store
// keeps its values in memory for this run. Nothing here throws on bad data.
//
// A key holds one kind of value; reading it as another kind gives the default, as reading a
// missing key does.
//
// The application's store is an engine service (engine.Service<SettingsStore>(), or
// SettingsStore::Main() for the running engine): it opens "settings.db" in the persistent
// data folder of the moment it is first asked for, and closes with its engine, so the next
// engine opens the file anew (possibly in another folder) and reads what was written.
//
// Main thread (one store object per database file and process).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace stage {

class Engine;

class SettingsStore {
  public:
    explicit SettingsStore(std::filesystem::path path);
    // The engine's store, in the persistent data folder.
    explicit SettingsStore(Engine& engine);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The running engine's store; throws std::logic_error when no engine is running.
    static SettingsStore& Main();

    int GetInt(const std::string& key, int defaultValue = 0);
    float GetFloat(const std::string& key, float defaultValue = 0);
    std::string GetString(const std::string& key, const std::string& defaultValue = "");
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Every write is already durable; kept for callers that expect to ask for it.
    void Save() {}

    const std::filesystem::path& path() const { return path_; }
    // False when the store fell back to memory for this run.
    bool isPersistent() const { return persistent_; }

  private:
    enum class Kind { Int = 1, Float = 2, Text = 3 };
    struct Statement;

    bool Open(const std::filesystem::path& file);
    void OpenFresh();
    void MoveAside(const std::string& reason);
    void Close();
    bool Prepare();
    void Write(const std::string& key, Kind kind, const std::function<void(sqlite3_stmt*)>& bind);
    bool ReadRow(const std::string& key, Kind kind, const std::function<void(sqlite3_stmt*)>& take);
    void Failed(const std::string& what);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    bool persistent_ = true;
};

}  // namespace stage
