// stage — the state of reading one content file: where we are, what went wrong, what it needs.
//
// A ReadContext follows the JSON path of the value being read (for problem reports), collects
// every problem instead of stopping at the first, loads the assets the file names by content
// path (and keeps them as the file's dependencies), and notes references to objects of the
// tree being read, which are resolved once the whole tree exists.
//
// One context reads one file on one thread; it is not shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/content_error.h"
#include "engine/core/ref.h"

namespace stage {

class Asset;
class TypeInfo;

// Content files keep their keys in the order the author wrote them.
using Json = nlohmann::ordered_json;

// Parses `text`; a syntax error becomes a ContentError naming `source`, line and column.
Json ParseJson(std::string_view text, const std::string& source);
// A short description of a value for "expected ..., got ..." messages.
std::string DescribeJson(const Json& value);

class ReadContext {
  public:
    // Loads the asset at a content path, or throws (ContentError or any std::exception).
    using AssetResolver = std::function<std::shared_ptr<Asset>(const std::string& path)>;

    explicit ReadContext(std::string source, AssetResolver assets = {});
    ReadContext(const ReadContext&) = delete;
    ReadContext& operator=(const ReadContext&) = delete;

    const std::string& source() const { return source_; }

    // --- where we are. Scopes nest: `auto at = context.At("fields"); ... context.At(2)`.
    class PathScope {
      public:
        explicit PathScope(ReadContext& context) : context_(&context) {}
        PathScope(PathScope&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
        PathScope(const PathScope&) = delete;
        PathScope& operator=(const PathScope&) = delete;
        ~PathScope();

      private:
        ReadContext* context_;
    };
    [[nodiscard]] PathScope At(std::string_view key);
    [[nodiscard]] PathScope At(std::size_t index);
    std::string Path() const;

    // --- problems, reported at the current path
    void Problem(std::string message);
    // "expected <what>, got <description of value>"
    void Expected(std::string_view what, const Json& got);
    bool HasProblems() const { return problemCount_ > 0; }
    std::size_t problemCount() const { return problemCount_; }
    const std::vector<ContentProblem>& problems() const { return problems_; }
    // Throws ContentError with every problem so far, if there is one.
    void ThrowIfProblems() const;

    // --- assets named by content path. A failure is reported as a problem at the current
    // path and yields nullptr. What loads is kept as a dependency of the file being read.
    std::shared_ptr<Asset> LoadAsset(const std::string& path);
    const std::vector<std::shared_ptr<Asset>>& dependencies() const { return dependencies_; }

    // --- references to objects of the tree being read
    struct PendingReference {
        RefBase* ref;               // the handle to fill, inside a component being read
        const TypeInfo* component;  // the component type wanted; nullptr for the object
        Json spec;                  // how the file names the target
        std::string where;          // JSON path, for problems
    };
    // Only a reader of an object tree accepts them; elsewhere they are a problem.
    void SetAcceptsObjectReferences(bool accepts) { acceptsObjectReferences_ = accepts; }
    void NoteObjectReference(RefBase& ref, const TypeInfo* component, const Json& spec);
    std::vector<PendingReference> TakePendingReferences() { return std::move(pending_); }
    // Reports a problem at an explicit path (used once the reading scopes are gone).
    void ProblemAt(std::string where, std::string message);

  private:
    std::string source_;
    AssetResolver assets_;
    std::vector<std::string> path_;
    std::vector<ContentProblem> problems_;
    std::size_t problemCount_ = 0;
    std::vector<std::shared_ptr<Asset>> dependencies_;
    bool acceptsObjectReferences_ = false;
    std::vector<PendingReference> pending_;
};

}  // namespace stage
