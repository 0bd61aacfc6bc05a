// Web requests against a loopback HTTP server: bodies into memory and into files, the
// outcomes told apart, timeouts and release, TLS verification, audio clips, and requests
// still running when their engine goes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/web/web_request.h"
#include "tests/support/engine_frames.h"

namespace stage::testing {
namespace {

// The /gated and /dropped routes stop at half of this, 131072 bytes, which is eight whole 16 KiB
// chunks. A test can therefore look at a transfer that has surely begun and surely not ended.
constexpr std::size_t kBodySize = 256 * 1024;

// Steps through the alphabet by 7, giving a, h, o, v, c and so on. As 7 and 26 share no factor,
// all 26 letters come before the text repeats. A 16 KiB chunk is not a multiple of 26, so
// neighbouring chunks start on different letters and a lost or repeated one shows in a comparison.
std::string Pattern(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

// A 0.5 s 16-bit stereo WAV at 48 kHz with a square tone.
std::string ToneWav() {
    const int rate = 48000, frames = rate / 2;
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        // The sign flips every 50 frames, so one period is 100 frames, or 480 Hz at this rate.
        const std::int16_t value = (i / 50) % 2 ? 8000 : -8000;
        // Both channels get the same sample, so a frame is 4 bytes and the 24000 frames make 96000
        // bytes. Bytes are copied in host order, which is what WAV expects on a little-endian
        // machine.
        for (int c = 0; c < 2; ++c) pcm.append(reinterpret_cast<const char*>(&value), 2);
    }
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data header make 36, plus 96000 of samples. The format fields are PCM, two channels, the
    // rate, bytes per second, bytes per frame and bits per sample, in the order the format fixes.
    return "RIFF" + u32(36 + static_cast<std::uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) +
           u16(1) + u16(2) + u32(rate) + u32(rate * 4) + u16(4) + u16(16) + "data" +
           u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

// An HTTP server on 127.0.0.1 only, on a port the system picks, for the length of a test.
class LoopbackServer {
  public:
    // All routes are registered before the listening thread starts, so no request can meet a
    // half-built table. Handlers run on the server's threads; those that pause capture this object
    // and wait on its gates.
    LoopbackServer() {
        server_.Get("/small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/small");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<html>internal error</html>", "text/html");
        });
        server_.Get("/unchanged",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
        server_.Get("/tone.wav", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ToneWav(), "audio/wav");
        });
        server_.Get("/text.mp3", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("this is not sound", "audio/mpeg");
        });
        // Half the body, then a pause until the test has seen progress, then the rest.
        server_.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            // The library calls the provider again and again, with the offset sent so far and the
            // length still to go, until the whole body is written.
            res.set_content_provider(
                kBodySize, "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Once the gate is open this returns at once for each remaining chunk. A test
                    // that opens it before the transfer gets there sees no pause.
                    if (offset >= kBodySize / 2) WaitForGate();
                    const std::size_t chunk = std::min<std::size_t>(length, 16 * 1024);
                    // The whole pattern is rebuilt on each call, so the bytes sent depend on the
                    // offset alone and not on how the body was cut up.
                    const std::string body = Pattern(kBodySize);
                    return sink.write(body.data() + offset, chunk);
                });
        });
        // Half the body, then a pause until the drop gate opens, then the connection closes.
        server_.Get("/dropped", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kBodySize, "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= kBodySize / 2) {
                        WaitForGate(dropOpen_);
                        // Returning false makes the library give up the response. The client has
                        // by then read status 200 and a length of 256 KiB, so it sees a transfer
                        // cut short rather than an error page.
                        return false;
                    }
                    const std::size_t chunk = std::min<std::size_t>(length, 16 * 1024);
                    const std::string body = Pattern(kBodySize);
                    return sink.write(body.data() + offset, chunk);
                });
        });
        // Never answers until the server stops (or 10 s pass).
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // The wait comes before any part of the answer, so the client gets not even a status.
            // This is the same gate as that of /gated: opening it frees both routes.
            WaitForGate();
            res.set_content("late", "text/plain");
        });
        // A byte every 50 ms: a server that keeps the line open but hardly sends.
        server_.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            // 1000 bytes at 50 ms each take about 50 s, a rate of some 20 bytes per second.
            res.set_content_provider(1000, "audio/mpeg",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         return sink.write("x", 1);
                                     });
        });
        // One request per connection, so that stopping does not wait out idle keep-alives.
        server_.set_keep_alive_max_count(1);
        // Binding here, before the thread exists, fixes the port, so Url() is right as soon as the
        // constructor returns. The thread only accepts connections.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about two seconds for the accept loop, so tests start with a server that is
        // running.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The gates open first, because a handler still waiting would hold up the join for as long as
    // ten seconds. The join must come before the members go: handlers use the mutex and the
    // condition variable.
    ~LoopbackServer() {
        OpenGate();
        OpenDropGate();
        server_.stop();
        thread_.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Opening is one-way: nothing closes the gate again, so later requests to /gated or /stall on
    // this server run straight through.
    void OpenGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        gate_.notify_all();
    }
    void OpenDropGate() {
        std::lock_guard lock(mutex_);
        dropOpen_ = true;
        // Both flags share one condition variable, so everyone is woken. A handler waiting for the
        // other flag checks its own, finds it false and sleeps on.
        gate_.notify_all();
    }

  private:
    void WaitForGate() { WaitForGate(open_); }
    // The flag comes by reference so that each wake-up reads its present value under the lock; a
    // copy would stay false. After ten seconds the wait ends whatever the flag says, so a
    // forgotten gate delays a test but cannot hang it.
    void WaitForGate(const bool& flag) {
        std::unique_lock lock(mutex_);
        gate_.wait_for(lock, std::chrono::seconds(10), [&flag] { return flag; });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
    bool dropOpen_ = false;
};

// The suffix goes after the whole name, so body.bin gives body.bin.part and the extension stays.
// It must match the name the download code uses, or the checks for a part file look in the wrong
// place.
std::filesystem::path PartOf(const std::filesystem::path& path) {
    return path.string() + ".part";
}

// A port on 127.0.0.1 where nothing listens: bound, then closed again.
int RefusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero from the initialisation, which asks the system for any free one.
    // getsockname then writes the chosen port back into the same structure, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// An engine on the fixed 1/30 s clock with real workers (audio clips decode on them).
class WebEngineTest : public ::testing::Test {
  protected:
    // Engine time moves 1/30 s per frame however long the frame really takes, so the waits below
    // count wall time instead.
    WebEngineTest() : engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{2}) {}

    // Runs frames until `done` holds while the web thread and the workers get on; false after
    // `seconds` of wall time.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 20) {
        return pulsereeltest::RunFramesUntil(engine, done, seconds);
    }
    // Runs a set number of frames with no condition, which gives a completion that must not happen
    // the chance to show itself.
    void Frames(int count) { pulsereeltest::RunFrames(engine, count); }

    // Declared before the engine, so it is there while the engine is built and is destroyed after
    // it.
    LogCapture log;
    Engine engine;
};

// Gives each test its own server and an empty scratch folder. Members of this class go before
// those of the base, so the server has stopped by the time the engine is destroyed.
class WebRequestTest : public WebEngineTest {
  protected:
    // The process id keeps test processes running side by side apart. Tests within one process use
    // the same path in turn, which is why the destructor removes the folder with its contents.
    WebRequestTest()
        : folder(std::filesystem::temp_directory_path() /
                 ("web-request-test-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
    }
    ~WebRequestTest() override { std::filesystem::remove_all(folder); }

    bool Wait(const WebRequest& request) {
        return FramesUntil([&] { return request.isDone(); }, 20);
    }
    // A file that is missing reads as an empty string, so a test that cares about the difference
    // must check for existence as well.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    LoopbackServer server;
    std::filesystem::path folder;
};

TEST_F(WebRequestTest, BodyStreamsIntoAPartFileThatReplacesTheFileWhenWhole) {
    const auto path = folder / "body.bin";
    // The temporary stream closes at the end of the statement, so the old contents are on disk
    // before the request starts.
    std::ofstream(path) << "old contents that must go";
    auto request = WebRequest::GetFile(server.Url("/gated"), path.string());
    // Progress is sampled once per frame. The samples must never fall, and the stop at the gate
    // makes one strictly between 0 and 1 visible.
    std::vector<float> seen;
    bool sawPart = false;
    ASSERT_TRUE(FramesUntil([&] {
        seen.push_back(request.progress());
        if (request.progress() > 0 && !sawPart) {
            // Half the body has come: it is in the part file, the old file is untouched.
            sawPart = std::filesystem::exists(PartOf(path));
            EXPECT_EQ(ReadFile(path), "old contents that must go");
            // Opened only after the half-way state was checked. Without this call the server would
            // sit out its ten-second wait.
            server.OpenGate();
        }
        return request.isDone();
    }));
    EXPECT_TRUE(sawPart);
    EXPECT_FALSE(std::filesystem::exists(PartOf(path)));
    EXPECT_EQ(request.result(), WebRequestResult::Success) << request.error();
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.progress(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }));
    EXPECT_EQ(request.downloadedBytes(), kBodySize);
    EXPECT_TRUE(request.data().empty());  // streamed, not kept
    EXPECT_EQ(ReadFile(path), Pattern(kBodySize));
}

TEST_F(WebRequestTest, OutcomesAreTold) {
    const auto localFile = folder / "local.txt";
    std::ofstream(localFile) << "from disk";
    struct Case {
        const char* name;
        std::string url;
        WebRequestResult result;
        // Zero where no HTTP answer exists: a refused connection, a file URL or a scheme that is
        // not supported.
        long status;
        std::string body;
        // A piece the error text must contain. An empty piece is found in every string and so
        // checks nothing; "onnect" leaves out the first letter to match either case.
        const char* errorPart;
    };
    const Case cases[] = {
        {"ok", server.Url("/small"), WebRequestResult::Success, 200, "hello", ""},
        {"redirect", server.Url("/redirect"), WebRequestResult::Success, 200, "hello", ""},
        // An error page is an answer: the request is finished, with its status and body.
        {"404", server.Url("/missing"), WebRequestResult::ProtocolError, 404, "not here",
         "HTTP error 404"},
        {"refused", "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/",
         WebRequestResult::ConnectionError, 0, "", "onnect"},
        {"file", "file://" + localFile.string(), WebRequestResult::Success, 0, "from disk", ""},
        {"missing file", "file://" + (folder / "nothing.txt").string(),
         WebRequestResult::ConnectionError, 0, "", "nothing.txt"},
        {"unsupported scheme", "gopher://127.0.0.1/", WebRequestResult::ConnectionError, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = WebRequest::Get(c.url);
        ASSERT_TRUE(Wait(request));
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.status);
        EXPECT_EQ(request.text(), c.body);
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
        // Only a connection error counts as a failed operation. The 404 case has an error text,
        // yet its operation finished without failing, so code waiting on it must look at the
        // result too.
        const bool failure = c.result == WebRequestResult::ConnectionError;
        EXPECT_EQ(request.operation().failed(), failure);
        if (c.result != WebRequestResult::Success) {
            EXPECT_FALSE(request.error().empty());
        }
    }
}

// Whatever ends a download short of a whole 2xx body leaves neither the file nor its part.
TEST_F(WebRequestTest, ADownloadThatDoesNotSucceedLeavesNoFile) {
    struct Case {
        const char* name;
        std::string path;
        WebRequestResult result;
        long status;
        const char* errorPart;
    };
    // The dropped case keeps status 200 because the headers arrived before the break: a good
    // status alone does not mean a whole file.
    const Case cases[] = {
        {"dropped mid-body", "/dropped", WebRequestResult::ConnectionError, 200, ""},
        {"500", "/broken", WebRequestResult::ProtocolError, 500, "HTTP error 500"},
        {"404", "/missing", WebRequestResult::ProtocolError, 404, "HTTP error 404"},
        {"304", "/unchanged", WebRequestResult::ProtocolError, 304, "was not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".bin");
        auto request = WebRequest::GetFile(server.Url(c.path), path.string());
        // Only this route pauses with half a body sent. Its gate stays open afterwards, so a
        // second /dropped case in the table would run without the pause.
        const bool dropped = c.path == std::string("/dropped");
        bool sawPart = false;
        ASSERT_TRUE(FramesUntil([&] {
            if (dropped && request.downloadedBytes() > 0 && !sawPart) {
                // Half the body is in the part file; now the server drops the connection.
                sawPart = std::filesystem::exists(PartOf(path));
                server.OpenDropGate();
            }
            return request.isDone();
        }));
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.status);
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
        // For the dropped case this proves that a part file did exist, so that finding none below
        // means it was removed and not that it was never made.
        EXPECT_EQ(sawPart, dropped);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(PartOf(path)));
    }

    // Released mid-body: the web thread deletes what came so far, and nothing lands later.
    const auto released = folder / "released.bin";
    // Relies on the main gate being still shut: nothing in this test has opened it so far.
    auto request = WebRequest::GetFile(server.Url("/gated"), released.string());
    ASSERT_TRUE(FramesUntil([&] { return request.downloadedBytes() > 0; }));
    EXPECT_TRUE(std::filesystem::exists(PartOf(released)));
    request.Release();
    // The deletion happens on the web thread, some time after Release() returns, so it is polled
    // for and not checked at once.
    ASSERT_TRUE(FramesUntil([&] { return !std::filesystem::exists(PartOf(released)); }));
    server.OpenGate();
    // The gate is open now, so the server may send the rest. Completing another request gives a
    // late write time to appear before the checks.
    auto after = WebRequest::Get(server.Url("/small"));
    ASSERT_TRUE(Wait(after));
    EXPECT_FALSE(request.isDone());
    EXPECT_FALSE(std::filesystem::exists(released));
    EXPECT_FALSE(std::filesystem::exists(PartOf(released)));

    // The server's answer is good here and the fault is local: the parent folder does not exist.
    // That gives a data processing error, not a connection error.
    auto unwritable =
        WebRequest::GetFile(server.Url("/small"), (folder / "no-such-folder" / "x").string());
    ASSERT_TRUE(Wait(unwritable));
    EXPECT_EQ(unwritable.result(), WebRequestResult::DataProcessingError);
    EXPECT_NE(unwritable.error().find("cannot create"), std::string::npos) << unwritable.error();
}

TEST_F(WebRequestTest, TimeoutIsAConnectionErrorAndReleaseAbandons) {
    // The server would hold this request for ten seconds, so an earlier end must come from the
    // client's own limits.
    auto slow = WebRequest::Get(server.Url("/stall"), {0.3, 5});
    ASSERT_TRUE(Wait(slow));
    EXPECT_EQ(slow.result(), WebRequestResult::ConnectionError);
    EXPECT_NE(slow.error().find("imed out"), std::string::npos) << slow.error();

    auto released = WebRequest::Get(server.Url("/stall"));
    bool completed = false;
    released.operation().OnCompleted([&] { completed = true; });
    Frames(3);
    // Released while the server still holds the answer back. Opening the gate first could let the
    // request complete and call the callback.
    released.Release();
    server.OpenGate();
    // A request made after it still completes, and the released one never does.
    auto after = WebRequest::Get(server.Url("/small"));
    ASSERT_TRUE(Wait(after));
    Frames(3);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(released.isDone());
    EXPECT_TRUE(released.data().empty());
}

TEST_F(WebRequestTest, ATransferUnderTheSpeedFloorFailsWithTheReason) {
    WebRequestOptions options;
    // The trickle route sends about 20 bytes per second, a fifth of this floor, so it stays under
    // it from the start.
    options.lowSpeedBytesPerSecond = 100;
    options.lowSpeedSeconds = 1;
    const auto started = std::chrono::steady_clock::now();
    auto trickle = WebRequest::GetAudioClip(server.Url("/trickle"), options);
    ASSERT_TRUE(Wait(trickle));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(trickle.result(), WebRequestResult::ConnectionError);
    EXPECT_NE(trickle.error().find("too slow"), std::string::npos) << trickle.error();
    // The whole body would take 50 s; the floor gives up after about one second under it.
    EXPECT_LT(seconds, 10);

    // A transfer above the floor is left alone.
    auto fast = WebRequest::Get(server.Url("/gated"), options);
    // Opened straight after the request is made: a long stop at the gate would itself count as
    // time under the floor.
    server.OpenGate();
    ASSERT_TRUE(Wait(fast));
    EXPECT_EQ(fast.result(), WebRequestResult::Success) << fast.error();
}

// Writes a self-signed certificate for 127.0.0.1 and its key as PEM files.
void WriteSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    // Valid from now for 3600 seconds, so neither date gives the client a reason to refuse it.
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the subject itself, which is what makes the certificate self-signed. Names,
    // dates and public key must all be in place before signing, as the signature covers them.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    FILE* out = std::fopen(certificatePath.c_str(), "wb");
    PEM_write_X509(out, certificate);
    std::fclose(out);
    out = std::fopen(keyPath.c_str(), "wb");
    // With no cipher and no password the key is written unencrypted, so the server can load it
    // without asking.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    // The certificate holds its own reference to the key, so both are freed here. The name belongs
    // to the certificate and is not freed separately.
    X509_free(certificate);
    EVP_PKEY_free(key);
}

// TLS peers are verified: a server whose certificate no authority signed is not talked to.
TEST_F(WebRequestTest, AnUntrustedCertificateIsAConnectionError) {
    const std::string certificate = (folder / "cert.pem").string(),
                      key = (folder / "key.pem").string();
    WriteSelfSignedCertificate(certificate, key);
    httplib::SSLServer tls(certificate.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.set_keep_alive_max_count(1);
    tls.Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    for (int i = 0; i < 2000 && !tls.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/small");
    // The outcome is kept and asserted only after the join. An assertion that returned early would
    // destroy a thread still joinable, which ends the whole process.
    const bool done = Wait(request);
    tls.stop();
    thread.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request.error().find("certificate"), std::string::npos) << request.error();
    // The handler would have answered with a body, so an empty text shows that nothing of it
    // reached the caller.
    EXPECT_TRUE(request.text().empty());
}

// An engine may go away with requests still running: they are abandoned, and the next
// engine gets a web thread of its own.
TEST(WebRequestLifetime, RequestsInFlightDieWithTheirEngine) {
    // No fixture here, because the engine has to be destroyed in the middle of the test while the
    // server lives on.
    LoopbackServer server;
    const std::filesystem::path download =
        std::filesystem::temp_directory_path() /
        ("web-request-orphan-" + std::to_string(::getpid()) + ".bin");
    // Declared outside the inner block so that the handles outlive their engine and can still be
    // asked about their state.
    WebRequest orphan, orphanDownload;
    {
        Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
        orphan = WebRequest::Get(server.Url("/stall"));
        orphanDownload = WebRequest::GetFile(server.Url("/gated"), download.string());
        // Runs until the first bytes have come, so the engine is destroyed with one request
        // unanswered and the other half written.
        for (int i = 0; i < 5000 && orphanDownload.downloadedBytes() == 0; ++i) {
            engine.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(std::filesystem::exists(PartOf(download)));
    }
    // The engine went mid-body: the part file went with it.
    EXPECT_FALSE(std::filesystem::exists(PartOf(download)));
    // Lets the server's waiting handlers finish now that their clients are gone. Neither old
    // handle may turn to done because of it, and no file may appear.
    server.OpenGate();
    EXPECT_FALSE(orphan.isDone());
    EXPECT_FALSE(orphanDownload.isDone());
    EXPECT_FALSE(std::filesystem::exists(download));
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
    auto request = WebRequest::Get(server.Url("/small"));
    for (int i = 0; i < 5000 && !request.isDone(); ++i) {
        engine.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(request.text(), "hello");
}

TEST_F(WebRequestTest, AudioClipsAreDecodedFromTheDownload) {
    auto request = WebRequest::GetAudioClip(server.Url("/tone.wav"));
    ASSERT_TRUE(Wait(request));
    ASSERT_EQ(request.result(), WebRequestResult::Success) << request.error();
    auto clip = request.audioClip();
    EXPECT_EQ(clip->frequency(), 48000);
    EXPECT_EQ(clip->channels(), 2);
    // 24000 frames at 48000 per second are half a second.
    EXPECT_NEAR(clip->length(), 0.5, 0.01);

    // The download itself succeeds with status 200; it is decoding the text as sound that fails.
    // Hence the data processing error, and asking for the clip throws instead of returning an
    // empty one.
    auto notSound = WebRequest::GetAudioClip(server.Url("/text.mp3"));
    ASSERT_TRUE(Wait(notSound));
    EXPECT_EQ(notSound.result(), WebRequestResult::DataProcessingError);
    EXPECT_THROW(notSound.audioClip(), std::runtime_error);
}

}  // namespace
}  // namespace stage::testing
