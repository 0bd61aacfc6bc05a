/*
 * Builds the single text that what() returns, while the exception keeps the separate problems for
 * callers that want them.
 */
#include "engine/content/content_error.h"

namespace stage {
namespace {

std::string Line(const ContentProblem& problem) {
    return problem.where.empty() ? problem.message : problem.where + ": " + problem.message;
}

// One problem stays on the source's line; several get a count followed by one indented line each.
std::string Compose(const std::string& source, const std::vector<ContentProblem>& problems) {
    if (problems.size() == 1) return source + ": " + Line(problems.front());
    std::string text = source + ": " + std::to_string(problems.size()) + " problems";
    for (const ContentProblem& problem : problems) text += "\n  " + Line(problem);
    return text;
}

}  // namespace

// The base is initialized before the members, so Compose reads both arguments before they are
// moved.
ContentError::ContentError(std::string source, std::vector<ContentProblem> problems)
    : std::runtime_error(Compose(source, problems)),
      source_(std::move(source)),
      problems_(std::move(problems)) {}

ContentError::ContentError(std::string source, std::string message)
    : ContentError(std::move(source), std::vector<ContentProblem>{{"", std::move(message)}}) {}

}  // namespace stage
