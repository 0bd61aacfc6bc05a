// BuiltInCatalogue — the built-in particle effects and transitions as content lists them
// (one settings asset each under catalogue/particles/ and catalogue/transitions/), read
// without the editor's button rows: what a render straight from an export record resolves
// its catalogue ids and template names against.
//
// An entry holds its template strongly, so a render that resolved it keeps it loaded through
// the clean-ups that free what nothing holds. Entries are in id order. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_database.h"
#include "engine/content/template.h"

class BuiltInCatalogue {
  public:
    struct Entry {
        int id = 0;
        std::string name;  // the template's file name without ".json" ("zoom_punch")
        std::shared_ptr<stage::Template> prefab;
    };

    // Reads every entry the content has; throws stage::ContentError for one that does not read.
    static BuiltInCatalogue Load(stage::AssetDatabase& assets);

    const std::vector<Entry>& particles() const { return particles_; }
    const std::vector<Entry>& transitions() const { return transitions_; }
    // The entry with `id`, or the one whose template is `name`; null when there is none.
    const Entry* Particle(int id) const { return Find(particles_, id); }
    const Entry* Transition(int id) const { return Find(transitions_, id); }
    const Entry* ParticleNamed(const std::string& name) const { return Find(particles_, name); }
    const Entry* TransitionNamed(const std::string& name) const { return Find(transitions_, name); }

  private:
    static const Entry* Find(const std::vector<Entry>& entries, int id);
    static const Entry* Find(const std::vector<Entry>& entries, const std::string& name);

    std::vector<Entry> particles_;
    std::vector<Entry> transitions_;
};
