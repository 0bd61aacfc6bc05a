// The self-downloading catalogue button and the download cache, against an HTTP server of the
// test's own on 127.0.0.1: thumbnails and bundles, progress, error statuses, a dropped
// connection, hostile file names in the address, a second press while downloading, and the
// stored mark of a finished bundle surviving a restart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/core/stage.h"
#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/catalogue/player_prefs_helper.h"
#include "src/catalogue/smart_theme_button.h"
#include "src/editor/ui_manager.h"
#include "src/shared/logger_helper.h"

namespace {

// Drives the catalogue button through real HTTP downloads and checks what it leaves on screen, on
// disk and in the settings store. The fixture packs a small bundle, hands it with a picture to a
// local server, and builds buttons whose files land in a folder of the test's own. A test presses
// a button, runs engine frames until a status changes, then compares widgets, cached files,
// request counts and stored marks. The server answers on its own threads, so the counters are
// atomic and the gate flag is kept under a mutex.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// An HTTP server on 127.0.0.1 only, on a port the system picks, for the length of a test.
class LoopbackServer {
  public:
    // The bodies are kept as members because the handlers capture this, and the content providers
    // read them after the handler itself has returned.
    explicit LoopbackServer(std::string bundle, std::string picture)
        : bundle_(std::move(bundle)), picture_(std::move(picture)) {
        // The route matches the path without its query, so /pic.png?v=2 is answered here too and
        // adds to the same counter.
        server_.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
            ++thumbnailRequests;
            res.set_content(picture_, "image/png");
        });
        server_.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
            ++thumbnailRequests;
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // Half the bundle, then a pause until the test opens the gate, then the rest.
        server_.Get("/packs/rain.bundle", [this](const httplib::Request&, httplib::Response& res) {
            ++bundleRequests;
            res.set_content_provider(
                bundle_.size(), "application/zip",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // httplib calls this again with the offset reached so far until the whole size
                    // is sent. For a body of 101 bytes the calls write 50, then 50 after the gate,
                    // then the last 1; the gate stays open, so the third call doesn't wait.
                    if (offset >= bundle_.size() / 2) WaitForGate();
                    // At least one byte is written per call: half of a one-byte body is 0, and a
                    // chunk of 0 would never move the offset on.
                    const std::size_t chunk =
                        std::min<std::size_t>(length, std::max<std::size_t>(bundle_.size() / 2, 1));
                    return sink.write(bundle_.data() + offset, chunk);
                });
        });
        server_.Get("/broken.bundle", [this](const httplib::Request&, httplib::Response& res) {
            ++bundleRequests;
            // Test and decrement are one atomic step. Starting from 1, the first request sees 1
            // and gets the 500, the second sees 0 and gets the bundle.
            if (failures-- > 0) {
                res.status = 500;
                res.set_content("server error", "text/plain");
            } else {
                res.set_content(bundle_, "application/zip");
            }
        });
        // Promises the whole bundle, sends a part and hangs up.
        server_.Get("/dropped.bundle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                bundle_.size(), "application/zip",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Returning false makes httplib abandon the response. The header has already
                    // announced the full size, so the client ends up with a third of the bytes it
                    // was told to expect.
                    if (offset > 0) return false;
                    return sink.write(bundle_.data(), bundle_.size() / 3);
                });
        });
        // Each connection carries one request and is then closed, so no worker is left waiting on
        // an idle connection when the server stops.
        server_.set_keep_alive_max_count(1);
        // Binding is done here and not on the thread, so the port is known before the first call
        // of Url.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about 2 s for the accept loop to run, so that the stop() of a very short
        // test can't come before the loop has begun.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        // The gate opens first, or a handler still waiting there would hold up the shutdown for as
        // long as 10 s. The join has to come before the members go, since destroying a joinable
        // std::thread ends the program.
        OpenGate();
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The flag changes under the mutex, so a waiter can't miss it between its check and its sleep.
    // Nothing closes the gate again: later downloads from this server run straight through.
    void OpenGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }

    std::atomic<int> thumbnailRequests{0};
    std::atomic<int> bundleRequests{0};
    std::atomic<int> failures{1};

  private:
    // The predicate lets an open gate pass at once and ignores spurious wake-ups. After 10 s the
    // wait ends anyway and the body goes on, so a test that fails before opening the gate doesn't
    // hang.
    void WaitForGate() {
        std::unique_lock lock(mutex_);
        gate_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }

    std::string bundle_, picture_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
};

class SmartThemeButtonTest : public ::testing::Test {
  protected:
    // Every frame moves engine time by 1/30 s whatever the real time taken, so 30 frames are one
    // engine second in the tests below.
    SmartThemeButtonTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {
        // The test's name is part of the path, so tests run side by side don't share files;
        // anything left by an earlier run is removed before use.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("smart-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Set before the objects below are created, so that what they store goes under the test's
        // folder, where Cache looks for it.
        stage::Application::SetPersistentDataPath(folder / "persistent");
        settings->isLogEnabled = true;
        stage::GameObject::Create("Logger").AddComponent<LoggerHelper>().appManager = settings;
        stage::GameObject::Create("Prefs").AddComponent<PlayerPrefsHelper>();
        auto& editor = stage::GameObject::Create("Editor");
        ui = &editor.AddComponent<UIManager>();
        ui->pointCheck = stage::GameObject::Create("CheckPoint").transform();
        // Needs the folder created above, as MakeBundle writes its source files and the packed
        // bundle there.
        server = std::make_unique<LoopbackServer>(MakeBundle(), ReadAll(Picture()));
    }
    ~SmartThemeButtonTest() override {
        // Joins the server's threads while the engine and the buttons still exist, and opens the
        // gate for a download still held at it.
        server.reset();
        std::filesystem::remove_all(folder);
    }

    static std::string Picture() {
        return std::string(PULSEREEL_SOURCE_DIR) + "/tests/engine/media/fixtures/palette.png";
    }
    std::string MakeBundle() {
        std::filesystem::path source = folder / "pack";
        std::filesystem::create_directories(source / "templates");
        // The stream is a temporary, closed at the end of the statement, so its content is on disk
        // before PackBundle reads the folder.
        std::ofstream(source / "templates" / "rain.json")
            << R"({"kind": "template", "name": "rain", "root": {"name": "rain"}})";
        // Padding makes the body long enough to arrive in pieces.
        std::ofstream(source / "padding.txt") << std::string(256 * 1024, 'x');
        stage::PackBundle(source, folder / "rain.bundle");
        return ReadAll(folder / "rain.bundle");
    }
    // A button with its progress panel, download button, percentage and one fill.
    SmartThemeButton& Button(WebBundle record, bool isBundle = true) {
        auto& object = stage::GameObject::Create("Smart " + std::to_string(record.Id));
        // The object stays inactive until every field is filled, so whatever the button does on
        // waking finds its widgets and its record in place.
        object.SetActive(false);
        auto& button = object.AddComponent<SmartThemeButton>();
        button.icon = stage::GameObject::Create("Icon", object).AddComponent<stage::Image>();
        stage::GameObject& panel = stage::GameObject::Create("Panel", object);
        panel.SetActive(false);
        button.downloadPanel = panel;
        button.downloadButton =
            stage::GameObject::Create("Download", object).AddComponent<stage::Button>();
        button.downlodPercentage =
            stage::GameObject::Create("Percent", panel).AddComponent<stage::Text>();
        button.fillableImage = {
            stage::GameObject::Create("Fill", panel).AddComponent<stage::Image>()};
        button.isBundle = isBundle;
        button.webBundle = record;
        object.SetActive(true);
        return button;
    }
    // Checks the condition before each frame, so one that already holds runs no frame. The limit
    // is 10 s of real time, not engine time, and the 1 ms sleep gives the download and server
    // threads room to work. A timeout returns false, which the caller has to assert on.
    template <class Condition>
    bool FramesUntil(Condition done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::filesystem::path Cache(const char* sub) const { return folder / "persistent" / sub; }

    std::filesystem::path folder;
    // Declared before the engine, so it is built earlier and destroyed later, and can capture
    // messages over the engine's whole life.
    stage::LogCapture log;
    stage::Engine engine;
    std::shared_ptr<APPMANAGER> settings = std::make_shared<APPMANAGER>();
    UIManager* ui = nullptr;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(SmartThemeButtonTest, ANearButtonFetchesItsThumbnailOnceAndAFarOneWaits) {
    // In these records the second value is the bundle's address and the fourth the thumbnail's.
    SmartThemeButton& near = Button({1, "", "", server->Url("/pic.png"), false, "Near"});
    SmartThemeButton& far = Button({2, "", "", server->Url("/pic.png?v=2"), false, "Far"});
    // At x = 900 the button must stay unloaded and at 800, further down, it must load: the
    // distance limit lies between the two.
    far.transform().SetPosition({900, 0, 0});
    SmartThemeButton& idle = Button({3, "", "", "", false, "No thumbnail"});
    ASSERT_TRUE(FramesUntil([&] { return near.thumbnailStatus == FileStatus::READY; }));
    EXPECT_EQ(near.webBundle->ThumbnailPath, (Cache("Thumbnails") / "pic.png").string());
    EXPECT_EQ(ReadAll(Cache("Thumbnails") / "pic.png"), ReadAll(Picture()));
    // Waited for separately, since the READY status tells of the file and the sprite may follow
    // some frames later.
    EXPECT_TRUE(FramesUntil([&] { return static_cast<bool>(near.icon->sprite()); }));
    // Forty frames are 1.33 s of engine time, room for a repeated request to show in the counter.
    for (int i = 0; i < 40; ++i) engine.RunFrame();
    EXPECT_EQ(server->thumbnailRequests.load(), 1) << "fetched once";
    EXPECT_EQ(far.thumbnailStatus, FileStatus::NONE);
    EXPECT_EQ(idle.thumbnailStatus, FileStatus::NONE);
    EXPECT_FALSE(idle.IsInvoking("StartToLoadThumb"));

    far.transform().SetPosition({800, 0, 0});
    ASSERT_TRUE(FramesUntil([&] { return far.thumbnailStatus == FileStatus::READY; }));
    // The query stays in the cached name, so two versions of one picture don't overwrite each
    // other.
    EXPECT_TRUE(std::filesystem::is_regular_file(Cache("Thumbnails") / "pic.png?v=2"));
}

TEST_F(SmartThemeButtonTest, AThumbnailAnsweredWith404IsAFailureAndIsTriedAgain) {
    SmartThemeButton& button = Button({4, "", "", server->Url("/missing.png"), false, "Gone"});
    ASSERT_TRUE(FramesUntil([&] { return button.thumbnailStatus == FileStatus::ERROR; }));
    // The 404 comes with a body of its own, which must not end up in the cache as if it were the
    // picture.
    EXPECT_FALSE(std::filesystem::exists(Cache("Thumbnails") / "missing.png"));
    EXPECT_FALSE(button.icon->sprite());
    EXPECT_TRUE(log.Contains("Found an error while downloading lyrics Texture 4 || Error is : "));
    ASSERT_TRUE(FramesUntil([&] { return server->thumbnailRequests.load() >= 2; }));
}

// A thumbnail that keeps failing is retried with growing waits, then given up: the button
// keeps its error state and asks no more.
TEST_F(SmartThemeButtonTest, AThumbnailThatKeepsFailingBacksOffAndIsGivenUp) {
    SmartThemeButton& button = Button({5, "", "", server->Url("/missing.png"), false, "Gone"});
    std::vector<double> askedAt;
    ASSERT_TRUE(FramesUntil([&] {
        // Adds one entry per counted request, even if two arrived between checks. The times are
        // engine times, exact to about a frame.
        while (static_cast<int>(askedAt.size()) < server->thumbnailRequests.load())
            askedAt.push_back(stage::Time::time());
        return !askedAt.empty() && !button.IsInvoking("StartToLoadThumb");
    }));
    ASSERT_EQ(askedAt.size(), static_cast<std::size_t>(SmartThemeButton::kThumbnailTries));
    // Compares neighbouring gaps, so it starts at the third request. Four requests at 0, 1, 3 and
    // 7 s would give gaps of 1, 2 and 4 and pass.
    for (std::size_t i = 2; i < askedAt.size(); ++i)
        EXPECT_GT(askedAt[i] - askedAt[i - 1], askedAt[i - 1] - askedAt[i - 2]) << i;
    EXPECT_GE(askedAt[1] - askedAt[0], SmartThemeButton::kThumbnailFirstRetry);
    EXPECT_EQ(button.thumbnailStatus, FileStatus::ERROR);
    EXPECT_EQ(button.icon->color(), SmartThemeButton::kThumbnailFailedTint);
    EXPECT_TRUE(log.Contains("could not be downloaded in 4 tries")) << log.Text();
    // Ten engine seconds more, to show that the count stays where it was.
    for (int i = 0; i < 10 * 30; ++i) engine.RunFrame();
    EXPECT_EQ(server->thumbnailRequests.load(), SmartThemeButton::kThumbnailTries);
}

TEST_F(SmartThemeButtonTest, ABundleDownloadShowsProgressIgnoresASecondPressAndIsMarked) {
    SmartThemeButton& button = Button({12, server->Url("/packs/rain.bundle"), "", "", false, "R"});
    engine.RunFrame();
    button.StartDownloadAssetBundle();
    EXPECT_FALSE(button.downloadButton->gameObject().activeSelf());
    EXPECT_TRUE(button.downloadPanel->activeSelf());
    // Half the body has come: the fill has emptied as far, the text says how far in numbers.
    ASSERT_TRUE(FramesUntil([&] { return button.fillableImage[0]->fillAmount() < 0.99f; }));
    const std::string shown = button.downlodPercentage->text();
    // The point must stand four characters from the end, which means two decimals before the
    // percent sign: in "50.00%" it is at index 2 of 6 characters.
    EXPECT_TRUE(shown.ends_with("%") && shown.find('.') == shown.size() - 4) << shown;
    // Pressed while the server holds the second half back, so the first download is certain to be
    // unfinished. The press after READY covers the other case, and the single counted request
    // answers for both.
    button.StartDownloadAssetBundle();
    server->OpenGate();
    ASSERT_TRUE(FramesUntil([&] { return button.assetStatus == FileStatus::READY; }));
    button.StartDownloadAssetBundle();
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    EXPECT_EQ(server->bundleRequests.load(), 1);

    const std::filesystem::path cached = Cache("AssetBundle") / "rain.bundle";
    // On success the record's web address is replaced by the path of the cached file.
    EXPECT_EQ(button.webBundle->BundlePath, cached.string());
    EXPECT_FALSE(button.downloadPanel->activeSelf());
    EXPECT_FALSE(button.downlodPercentage->gameObject().activeSelf());
    // Opening the file shows that the pieces were joined into a readable bundle, which its mere
    // existence wouldn't.
    EXPECT_NO_THROW(stage::Bundle::Open(cached)->Unload(true));
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("TRANS12"), 1);

    // A restart reads what was stored: the file, opened anew.
    stage::SettingsStore reopened(stage::SettingsStore::Main().path());
    EXPECT_EQ(reopened.GetInt("TRANS12"), 1);
}

TEST_F(SmartThemeButtonTest, AServerErrorOrADroppedConnectionFailsAndTheButtonCanRetry) {
    SmartThemeButton& broken = Button({20, server->Url("/broken.bundle"), "", "", false, "B"});
    SmartThemeButton& dropped = Button({21, server->Url("/dropped.bundle"), "", "", false, "D"});
    engine.RunFrame();
    broken.StartDownloadAssetBundle();
    dropped.StartDownloadAssetBundle();
    // Both downloads were started before either is awaited, so the frames run for the first also
    // carry the second forward.
    for (SmartThemeButton* button : {&broken, &dropped}) {
        ASSERT_TRUE(FramesUntil([&] { return button->assetStatus == FileStatus::ERROR; }));
        EXPECT_TRUE(button->downloadButton->gameObject().activeSelf());
        EXPECT_FALSE(button->downloadPanel->activeSelf());
        EXPECT_FALSE(button->assetBundleTask);
    }
    EXPECT_FALSE(std::filesystem::exists(Cache("AssetBundle") / "broken.bundle"));
    EXPECT_FALSE(std::filesystem::exists(Cache("AssetBundle") / "dropped.bundle"));
    EXPECT_FALSE(stage::SettingsStore::Main().HasKey("TRANS20"));
    EXPECT_FALSE(stage::SettingsStore::Main().HasKey("TRANS21"));
    // A failure leaves the web address in the record, and the next press needs it to download
    // again.
    EXPECT_EQ(broken.webBundle->BundlePath, server->Url("/broken.bundle"));

    // The server is well again: a new press downloads from scratch.
    broken.StartDownloadAssetBundle();
    ASSERT_TRUE(FramesUntil([&] { return broken.assetStatus == FileStatus::READY; }));
    EXPECT_EQ(stage::SettingsStore::Main().GetInt("TRANS20"), 1);
}

TEST_F(SmartThemeButtonTest, AnAddressWithoutAPlainFileNameIsRefusedAndNothingOutsideIsTouched) {
    const std::filesystem::path outside = folder / "precious.txt";
    std::ofstream(outside) << "keep me";
    // A folder and a symbolic link already occupy two of the names tried below. Writing through
    // the link would overwrite the file outside the cache.
    std::filesystem::create_directories(Cache("AssetBundle") / "folder.bundle");
    std::filesystem::create_symlink(outside, Cache("AssetBundle") / "link.bundle");
    const std::string base = server->Url("/packs/");
    const char* names[] = {"",
                           ".",
                           "..",
                           "..\\..\\precious.txt",
                           "c:precious.txt",
                           "bad\nname.bundle",
                           "folder.bundle",
                           "link.bundle"};
    int id = 30;
    for (const char* name : names) {
        SmartThemeButton& button = Button({id, base + name, "", "", false, "H"});
        engine.RunFrame();
        button.StartDownloadAssetBundle();
        // Checked right after the press with no frame in between: the refusal happens inside the
        // call itself.
        EXPECT_EQ(button.assetStatus, FileStatus::ERROR) << name;
        EXPECT_TRUE(button.downloadButton->gameObject().activeSelf()) << name;
        EXPECT_FALSE(button.assetBundleTask) << name;
        EXPECT_FALSE(stage::SettingsStore::Main().HasKey("TRANS" + std::to_string(id))) << name;
        ++id;
    }
    EXPECT_EQ(log.Count("Found an error while downloading lyrics assetbundle"), std::size(names));
    EXPECT_EQ(ReadAll(outside), "keep me");
    // The link must still be a link, neither followed nor replaced by a downloaded file.
    EXPECT_TRUE(std::filesystem::is_symlink(Cache("AssetBundle") / "link.bundle"));
    EXPECT_TRUE(std::filesystem::is_directory(Cache("AssetBundle") / "folder.bundle"));
    EXPECT_EQ(server->bundleRequests.load(), 0);
}

TEST(SmartThemeButtonFormat, ProgressShowsTwoDecimalsWithAPoint) {
    EXPECT_EQ(SmartThemeButton::FormatProgress(0.4251f), "42.51%");
    EXPECT_EQ(SmartThemeButton::FormatProgress(0), "0.00%");
}

}  // namespace
