// stage — where content files come from: a folder on disk, or a bundle held in memory.
//
// Content paths are relative, "/"-separated ("templates/snow.json"); a backslash is read as a
// separator too. A path that is absolute or climbs out with ".." is refused, so content can
// never name a file outside its source.
//
// Sources are read-only after they are made; any thread may read them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

// The canonical form of a content path; throws std::invalid_argument for one that is empty,
// absolute or escapes its root.
std::string NormalizeContentPath(std::string_view path);

class ContentSource {
  public:
    virtual ~ContentSource() = default;
    // For messages: "content folder /x/content", "bundle snow.bundle".
    virtual std::string Describe() const = 0;
    virtual bool Exists(const std::string& path) const = 0;
    // The file's bytes; throws ContentError when it is missing or unreadable.
    virtual std::string Read(const std::string& path) const = 0;
    // Every file path, sorted.
    virtual std::vector<std::string> List() const = 0;
};

class DirectorySource final : public ContentSource {
  public:
    explicit DirectorySource(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }

    std::string Describe() const override;
    bool Exists(const std::string& path) const override;
    std::string Read(const std::string& path) const override;
    std::vector<std::string> List() const override;

  private:
    std::filesystem::path root_;
};

}  // namespace stage
