// Stored settings: the value kinds, deletion, files that are damaged, durability across a
// process killed in the middle of writing, and the store each engine opens for itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/store/settings_store.h"

namespace stage {
namespace {

// Gives each test a new temporary folder and a database path inside it, so tests share no stored
// settings and can damage or reopen the file freely.
class SettingsStoreTest : public ::testing::Test {
  protected:
    SettingsStoreTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pulsereel-store-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and the pattern must end with them.
        folder = mkdtemp(pattern.data());
        file = folder / "settings.db";
    }
    ~SettingsStoreTest() override {
        std::error_code error;
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(folder, error);
    }
    // Lists the databases that were set aside as corrupt. SQLite's -wal and -shm companion files
    // are left out, so one damaged database counts once however many files went with it.
    std::vector<std::filesystem::path> AsideFiles() const {
        std::vector<std::filesystem::path> found;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos &&
                entry.path().extension() != ".db-wal" &&
                entry.path().string().find("-wal") == std::string::npos &&
                entry.path().string().find("-shm") == std::string::npos)
                found.push_back(entry.path());
        return found;
    }

    std::filesystem::path folder;
    // The engine's own store uses the same file name, which the last test relies on when it
    // compares paths.
    std::filesystem::path file;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndKeepTheirKind) {
    {
        // The inner scope closes this store, so the values checked below have to come from the
        // file.
        SettingsStore store(file);
        store.SetInt("VIDEORESOLUTION", 3);
        store.SetInt("TRANS-12", -1);
        store.SetFloat("speed", 1.25f);
        // Quotes and SQL text must come back as plain characters, which fails if values are pasted
        // into a statement.
        store.SetString("name", "0123 ' \"; DROP TABLE settings; --");
        store.SetString("empty", "");
        store.SetInt("replaced", 1);
        // Writing a key again with another kind replaces both its value and its kind.
        store.SetString("replaced", "now text");
    }
    SettingsStore store(file);
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.GetInt("VIDEORESOLUTION"), 3);
    EXPECT_EQ(store.GetInt("TRANS-12"), -1);
    EXPECT_FLOAT_EQ(store.GetFloat("speed"), 1.25f);
    EXPECT_EQ(store.GetString("name"), "0123 ' \"; DROP TABLE settings; --");
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "default"), "");
    EXPECT_EQ(store.GetString("replaced"), "now text");

    // Missing keys and keys of another kind read as the default.
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    // Kinds are not converted: the stored 1.25 isn't cut to 1, and the caller's default of 5 comes
    // back. The int probes in the kill test depend on this.
    EXPECT_EQ(store.GetInt("speed", 5), 5);
    EXPECT_EQ(store.GetString("VIDEORESOLUTION", "x"), "x");
    EXPECT_FLOAT_EQ(store.GetFloat("name", 2.5f), 2.5f);
    EXPECT_FALSE(store.HasKey("missing"));
}

TEST_F(SettingsStoreTest, DeleteOneAndDeleteAll) {
    SettingsStore store(file);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetString("c", "3");
    store.DeleteKey("a");
    // Deleting a key that doesn't exist is allowed and leaves the others alone.
    store.DeleteKey("never-there");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_TRUE(store.HasKey("b"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    // The store must stay usable after everything was deleted, without being reopened.
    store.SetInt("after", 4);
    EXPECT_EQ(store.GetInt("after"), 4);
}

// One way to ruin a closed database file. The label becomes the test's name suffix, so it may hold
// only letters, digits and underscores.
struct Damage {
    const char* label;
    std::function<void(const std::filesystem::path&)> apply;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of the object's
// raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.label;
}

class DamagedStoreTest : public SettingsStoreTest, public ::testing::WithParamInterface<Damage> {};

// Fills a store, closes it, damages its file and opens it again. The new store has to log the
// problem, set the old file aside and start out empty but persistent.
TEST_P(DamagedStoreTest, IsLoggedMovedAsideAndReplaced) {
    {
        SettingsStore store(file);
        // 200 values of 200 characters are about 40,000 bytes, enough to spread over many pages,
        // so the scrambling case overwrites pages that are in use.
        for (int i = 0; i < 200; ++i)
            store.SetString("key" + std::to_string(i), std::string(200, 'x'));
    }
    GetParam().apply(file);
    LogCapture log;
    SettingsStore store(file);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "are unusable")) << log.Text();
    EXPECT_TRUE(store.isPersistent());
    EXPECT_FALSE(store.HasKey("key1"));
    store.SetInt("fresh", 1);
    EXPECT_EQ(store.GetInt("fresh"), 1);
    EXPECT_EQ(AsideFiles().size(), 1u);
    // Opened while the first store is still alive, so the value must already be readable through a
    // second connection, and the replacement file must be sound enough to open.
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("fresh"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStoreTest,
    ::testing::Values(Damage{"not_a_database",
                             [](const std::filesystem::path& f) {
                                 std::ofstream(f, std::ios::trunc) << "this is not sqlite";
                             }},
                      Damage{"scrambled_pages",
                             [](const std::filesystem::path& f) {
                                 // Keep the header, scramble the pages after it.
                                 std::fstream stream(
                                     f, std::ios::in | std::ios::out | std::ios::binary);
                                 // Opening with in and out but no trunc keeps the existing
                                 // content. The loop then overwrites bytes 4096 to 20479 and
                                 // leaves the first 4096 as they were.
                                 stream.seekp(4096);
                                 for (int i = 0; i < 16384; ++i)
                                     stream.put(static_cast<char>(i * 31 + 7));
                             }},
                      Damage{"truncated_header",
                             [](const std::filesystem::path& f) {
                                 // The SQLite header is 100 bytes long, so 50 bytes end in the
                                 // middle of it.
                                 std::filesystem::resize_file(f, 50);
                             }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

TEST_F(SettingsStoreTest, AFolderThatCannotHoldTheFileFallsBackToMemory) {
    // A regular file stands where the path needs a folder, so opening fails whatever permissions
    // the user running the test has.
    std::filesystem::path blocked = folder / "plain-file";
    std::ofstream(blocked) << "a file where a folder should be";
    LogCapture log;
    SettingsStore store(blocked / "settings.db");
    EXPECT_FALSE(store.isPersistent());
    store.SetInt("k", 5);
    EXPECT_EQ(store.GetInt("k"), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "last only for this run")) << log.Text();
}

// A child process writes in a loop and reports each value after Set returns; the parent
// kills it with SIGKILL mid-stream. Every reported value must be in the reopened store.
TEST_F(SettingsStoreTest, EveryAcknowledgedWriteSurvivesAKill) {
    // 300 reports over 40 keys write each key at least seven times. As 40 isn't a multiple of 3, a
    // key also changes kind on each round: k0 gets an int at 0, a float at 40 and a string at 80.
    constexpr int kKeys = 40;
    constexpr int kAcknowledgedBeforeKill = 300;
    int pipeEnds[2];
    // The pipe has to exist before the fork, so that both processes inherit its ends.
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        SettingsStore store(file);
        for (int i = 0;; ++i) {
            std::string key = "k" + std::to_string(i % kKeys);
            if (i % 3 == 0) {
                store.SetInt(key, i);
            } else if (i % 3 == 1) {
                store.SetFloat(key, static_cast<float>(i));
            } else {
                store.SetString(key, "v" + std::to_string(i));
            }
            // The report goes out only after the Set call returned, so a number in the pipe means
            // that the write was acknowledged. _exit ends the child without running the parent's
            // test cleanup in it.
            if (write(pipeEnds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    // The parent has to give up its own copy of the write end. Otherwise the draining loop after
    // the kill would never see the end of the pipe and would block forever.
    close(pipeEnds[1]);
    std::map<int, int> lastAcknowledged;  // key index -> last value reported
    int value = 0;
    int received = 0;
    // Stops early if the pipe closes because the child died by itself; the check on the received
    // count below then fails the test.
    while (received < kAcknowledgedBeforeKill &&
           read(pipeEnds[0], &value, sizeof value) == sizeof value) {
        // Values arrive in rising order, so overwriting keeps the latest report for each key.
        lastAcknowledged[value % kKeys] = value;
        ++received;
    }
    kill(child, SIGKILL);
    // Reports already in the pipe were acknowledged before the kill too.
    while (read(pipeEnds[0], &value, sizeof value) == sizeof value)
        lastAcknowledged[value % kKeys] = value;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that a signal ended the child; leaving through _exit(1) would not count.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(received, kAcknowledgedBeforeKill);

    SettingsStore store(file);
    for (auto [index, acknowledged] : lastAcknowledged) {
        std::string key = "k" + std::to_string(index);
        ASSERT_TRUE(store.HasKey(key)) << key;
        // The child may have written once more after its last report; never anything older.
        int stored = -1;
        // The kind of the last write isn't known, so each getter is tried with -1 as its default.
        // The child writes only numbers from 0 up, so -1 means that the key holds another kind.
        if (store.GetInt(key, -1) != -1) {
            stored = store.GetInt(key);
        } else if (store.GetFloat(key, -1) != -1) {
            stored = static_cast<int>(store.GetFloat(key));
        } else {
            std::string text = store.GetString(key);
            ASSERT_EQ(text.rfind('v', 0), 0u) << key << " = " << text;
            stored = std::stoi(text.substr(1));
        }
        // A key's next write is 40 later. If the last report for k19 is 299, the store may hold
        // 299, or 339 when the kill fell between that write and its report. The child reports each
        // write before the next, so at most one write can be unreported.
        EXPECT_TRUE(stored == acknowledged || stored == acknowledged + kKeys)
            << key << ": acknowledged " << acknowledged << ", stored " << stored;
    }
}

// The engine's store opens in the persistent data folder of the moment and closes with its
// engine: the next engine follows a folder that changed, and finds what was written before.
TEST_F(SettingsStoreTest, EachEngineOpensItsOwnStoreInThePersistentDataFolder) {
    // The data path is global to the process, so it is reset even if the test leaves early. The
    // object is declared before the engines and so destroyed after them: the last engine closes
    // its store first.
    struct ResetFolder {
        ~ResetFolder() { Application::SetPersistentDataPath({}); }
    } reset;
    auto newEngine = [] {
        return std::make_unique<Engine>(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
    };
    const std::filesystem::path other = folder / "other";
    Application::SetPersistentDataPath(folder);
    {
        auto engine = newEngine();
        SettingsStore& store = SettingsStore::Main();
        EXPECT_EQ(&store, &engine->Service<SettingsStore>());
        EXPECT_EQ(store.path(), file);
        store.SetInt("VIDEORESOLUTION", 2);
    }
    // The engine went out of scope above, and with it the store; without a living engine there is
    // no main store to return.
    EXPECT_THROW(SettingsStore::Main(), std::logic_error);

    Application::SetPersistentDataPath(other);
    {
        auto engine = newEngine();
        EXPECT_EQ(SettingsStore::Main().path(), other / "settings.db");
        // The 2 written in the first folder must not show up here. Storing a different value, 1,
        // makes the final check able to tell the two folders apart.
        EXPECT_FALSE(SettingsStore::Main().HasKey("VIDEORESOLUTION"));
        SettingsStore::Main().SetInt("VIDEORESOLUTION", 1);
    }

    Application::SetPersistentDataPath(folder);
    auto engine = newEngine();
    // Reading 2 shows that the first folder's file was opened again and that the second engine's
    // write didn't reach it.
    EXPECT_EQ(SettingsStore::Main().GetInt("VIDEORESOLUTION"), 2);
    EXPECT_TRUE(SettingsStore::Main().isPersistent());
}

}  // namespace
}  // namespace stage
