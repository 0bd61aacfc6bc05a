// Reading a file that outside input names: only a regular file, only up to its cap, and never
// a wait on a FIFO or a read without end from a device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/content/content_error.h"
#include "engine/content/regular_file.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

TEST(RegularFile, ReadsARegularFileAndRefusesEverythingElse) {
    ScratchFolder scratch;
    const auto exact = scratch.Write("exact.bin", std::string(1000, 'x'));
    EXPECT_EQ(ReadRegularFile(exact, 1000), std::string(1000, 'x'));
    EXPECT_EQ(ReadRegularFile(scratch.Write("empty", ""), 10), "");

    const auto fifo = scratch.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        std::size_t limit;
        const char* reason;
    };
    for (const Case& c :
         {Case{exact, 999, "more than the 999 bytes"},
          Case{"/dev/zero", 1 << 20, "is a character device"}, Case{fifo, 1 << 20, "is a FIFO"},
          Case{scratch.path(), 1 << 20, "is a folder"},
          Case{scratch.path() / "absent", 1 << 20, "cannot be opened"}}) {
        try {
            ReadRegularFile(c.file, c.limit);
            ADD_FAILURE() << c.file << " was read";
        } catch (const ContentError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason)) << c.file;
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.file.string()));
        }
    }
}

}  // namespace
}  // namespace stage::testing
