// PendingFile: unseen while written, whole once in place, and what a dead run left swept away.
#include "engine/media/pending_file.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Each test works in its own empty scratch folder: it makes PendingFile objects there, writes
// through their descriptors and judges the outcome by the sorted list of names in the folder. A
// file moves from Create through writing to Publish, or is destroyed on the way, and the names and
// contents are compared at each stage. The sweep test forges hidden names from a real one by
// exchanging its process id, so it depends on how those names are laid out.
extern char** environ;

namespace stage {
namespace {

namespace fs = std::filesystem;

class PendingFileTest : public ::testing::Test {
  protected:
    PendingFileTest()
        : folder(fs::temp_directory_path() / ("pending-test-" + std::to_string(::getpid()))) {
        // Process ids are reused, so a killed earlier run may have left a folder with this very
        // name; it is emptied before the test counts names in it.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~PendingFileTest() override { fs::remove_all(folder); }

    // Names starting with a dot are listed too, so a pending file that has a name counts.
    // Directory order is unspecified, hence the sort before lists are compared.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // ASSERT_EQ needs a function returning void, and it leaves only this helper: after a short
    // write the calling test goes on, marked as failed.
    static void Write(PendingFile& file, const std::string& text) {
        ASSERT_EQ(::write(file.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    fs::path folder;
};

// The pid of a process that has exited.
pid_t DeadPid() {
    // Returns 0 when the program can't be started, which the caller must check. The wait matters:
    // until it is reaped, an exited child keeps its pid as a zombie.
    pid_t child = 0;
    char program[] = "true";
    char* argv[] = {program, nullptr};
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(PendingFileTest, UnseenWhileWrittenThenReplacesTheTargetWhole) {
    std::ofstream(folder / "video.mp4") << "the old video";
    for (PendingFileKind kind : {PendingFileKind::Unnamed, PendingFileKind::Named}) {
        SCOPED_TRACE(kind == PendingFileKind::Unnamed ? "unnamed" : "named");
        PendingFile file = PendingFile::Create(folder, kind);
        Write(file, "the new video");
        EXPECT_TRUE(IsPendingFileName(file.hiddenPath().filename().string()));
        // This file system can make unnamed files: nothing shows until it is in place.
        if (kind == PendingFileKind::Unnamed)
            EXPECT_EQ(Names(), std::vector<std::string>{"video.mp4"});
        else
            EXPECT_EQ(Names().size(), 2u);
        EXPECT_EQ(Read(folder / "video.mp4"), "the old video");
        // A writer that takes a path reaches the same file.
        std::ofstream(file.openPath(), std::ios::app) << ", whole";
        // The temporary stream above closed at the end of its statement, so its appended text is
        // already in the file when it is put in place.
        file.Publish(folder / "video.mp4");
        EXPECT_EQ(Names(), std::vector<std::string>{"video.mp4"});
        EXPECT_EQ(Read(folder / "video.mp4"), "the new video, whole");
        // Puts the old content back so that the second kind starts from the same target as the
        // first.
        std::ofstream(folder / "video.mp4") << "the old video";
    }
}

TEST_F(PendingFileTest, WhatIsNotPublishedGoesAndNothingButAFileIsReplaced) {
    {
        PendingFile dropped = PendingFile::Create(folder, PendingFileKind::Named);
        Write(dropped, "half");
        PendingFile named = PendingFile::Create(folder);
        Write(named, "finished");
        // Gives the second file a name without publishing it, so two names show. Leaving the block
        // destroys both objects, and both names must go with them.
        named.Name();
        EXPECT_EQ(Names().size(), 2u);
    }
    EXPECT_TRUE(Names().empty());

    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_directories(folder / "folder" / "inside");
    // The link leads to the FIFO; the checks below use symlink_status, which looks at the link
    // itself and not at what it points to.
    fs::create_symlink(folder / "fifo", folder / "link");
    for (const char* name : {"fifo", "folder", "link"}) {
        SCOPED_TRACE(name);
        PendingFile file = PendingFile::Create(folder);
        Write(file, "video");
        try {
            file.Publish(folder / name);
            ADD_FAILURE() << "published onto " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "fifo")));
    EXPECT_TRUE(fs::is_directory(folder / "folder" / "inside"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link")));
    // Also shows that the refused files left no hidden name behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder", "link"}));
    EXPECT_THROW(PendingFile::Create(folder / "absent"), std::runtime_error);
}

// Hidden names of a process that is gone are swept by the next file made there; those of a
// live process, of another host, and every other file stay.
TEST_F(PendingFileTest, TheNextFileSweepsWhatADeadProcessLeft) {
    const pid_t dead = DeadPid();
    ASSERT_GT(dead, 0);
    PendingFile mine = PendingFile::Create(folder, PendingFileKind::Named);
    const std::string own = mine.hiddenPath().filename().string();
    const std::string pidPart = "-" + std::to_string(::getpid()) + "-";
    // Swaps the pid in a real name: for process 4321, "-4321-" becomes "-1-". The search runs from
    // the end because the same digits could also occur earlier in the name.
    auto withPid = [&](pid_t pid) {
        std::string name = own;
        name.replace(name.rfind(pidPart), pidPart.size(), "-" + std::to_string(pid) + "-");
        return name;
    };
    std::string otherHost = own;
    otherHost.insert(otherHost.rfind(pidPart), "-elsewhere");
    // Pid 1 stands for a live process, since it exists as long as the system runs.
    const std::string stale = withPid(dead), live = withPid(1);
    for (const std::string& name :
         {stale, live, otherHost, std::string(".hidden.tmp"), std::string("video.mp4")})
        std::ofstream(folder / name) << "x";
    ASSERT_TRUE(IsPendingFileName(stale));
    ASSERT_FALSE(IsPendingFileName("video.mp4"));

    PendingFile next = PendingFile::Create(folder);
    // The swept name is the one missing here, while own stays because mine is still open. The new
    // file isn't listed either, so the default kind must show no name in this folder.
    std::vector<std::string> expected = {own, live, otherHost, ".hidden.tmp", "video.mp4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

}  // namespace
}  // namespace stage
