#include "player/photo_flags.h"

namespace pulsereel {

void AddPhotoFlags(CLI::App& app, std::vector<std::string>& photos, const std::string& helpPrefix) {
    auto append = [&photos](const std::vector<std::string>& paths) {
        photos.insert(photos.end(), paths.begin(), paths.end());
    };
    // Triggered as each option is read, not after the whole line, so the two keep their order.
    app.add_option_function<std::vector<std::string>>(
           "--photos", append, helpPrefix + "Photos A.jpg,B.jpg,... in slideshow order")
        ->delimiter(',')
        ->trigger_on_parse();
    // One path each time: what follows it is the next argument, not another photo.
    app.add_option_function<std::string>(
           "--photo", [&photos](const std::string& path) { photos.push_back(path); },
           helpPrefix + "One more photo: any path, a comma in it too (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->trigger_on_parse();
}

}  // namespace pulsereel
