// MP4 metadata: the tags a recording is given come back from the file as they were.
#include "engine/media/mp4_metadata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/engine/media/gradient_video.h"
#include "tests/engine/media/mp4_probe.h"

namespace stage {
namespace {

TEST(Mp4MetadataTest, TagsAreWrittenAndReadBackWhole) {
    RecorderSettings settings = testing::GradientSettings(320, 240);
    // Long enough to take a record of sixty photo paths.
    const std::string comment = "{\"x\": \"" + std::string(20000, 'p') + "\"}";
    settings.metadata = {{"comment", comment}, {"title", "Gradient"}};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mp4_metadata_" + std::to_string(::getpid()) + ".mp4"))
                                 .string();
    testing::WriteGradientVideo(path, settings, 0, 3);
    const auto tags = ReadMp4Metadata(path);
    ASSERT_TRUE(tags.count("comment"));
    EXPECT_EQ(tags.at("comment"), comment);
    EXPECT_EQ(tags.at("title"), "Gradient");
    EXPECT_TRUE(testing::ProbeMp4(path).IndexBeforeData());
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace stage
