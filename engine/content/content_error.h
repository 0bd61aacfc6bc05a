// stage — what went wrong in a content file, and where.
//
// Content loading collects every problem it finds in a file before it gives up, each with the
// JSON path of the value at fault ("root.children[0].components[1].fields.speed") and what
// was expected there. ContentError carries the whole list; its what() reads as one message:
//
//   templates/snow.json: 2 problems
//     root.components[1]: unknown component type 'Spiner'
//     root.children[0].fields.size: expected a number, got a text ("big")
//
// Plain values; any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace stage {

struct ContentProblem {
    std::string where;    // JSON path inside the file; empty for the file as a whole
    std::string message;  // what is wrong, and what was expected
};

class ContentError : public std::runtime_error {
  public:
    ContentError(std::string source, std::vector<ContentProblem> problems);
    ContentError(std::string source, std::string message);

    // The content path or file name the problems belong to.
    const std::string& source() const { return source_; }
    const std::vector<ContentProblem>& problems() const { return problems_; }

  private:
    std::string source_;
    std::vector<ContentProblem> problems_;
};

}  // namespace stage
