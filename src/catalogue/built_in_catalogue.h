// BuiltInCatalogue — the built-in particle effects and transitions as content lists them
// (one settings asset each under catalogue/particles/ and catalogue/transitions/), read
// without the editor's button rows: what a render straight from an export record resolves
// its catalogue ids and template names against.
//
// The entries are read as they are written (id and template path), without loading what
// they refer to: a render uses one or two of the templates and none of the thumbnails, and
// every process of a parallel render reads the catalogue. TemplateOf loads an entry's template
// when a render resolves it; whoever holds it keeps it loaded through the clean-ups that free
// what nothing holds. Entries are in id order. Main thread.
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
        std::string name;        // the template's file name without ".json" ("zoom_punch")
        std::string prefabPath;  // its content path ("templates/particles/snowfall.json")
    };

    // Reads every entry the content has; throws stage::ContentError for one that does not read.
    static BuiltInCatalogue Load(stage::AssetDatabase& assets);

    // The entry's template, loaded (or found loaded); throws stage::ContentError when it does
    // not load.
    std::shared_ptr<stage::Template> TemplateOf(const Entry& entry) const;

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

    stage::AssetDatabase* assets_ = nullptr;
    std::vector<Entry> particles_;
    std::vector<Entry> transitions_;
};
