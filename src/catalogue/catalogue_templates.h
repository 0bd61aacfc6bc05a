// The built-in catalogue entries: one settings asset per built-in particle effect or
// transition, listed in content (content/catalogue/) and set on ParticleManager.particles and
// TransactionManager.transcations in display order.
//
//   {"kind": "settings", "type": "ParticleEffectTemplate", "name": "Snow",
//    "fields": {"id": 1, "prefab": "templates/particles/snow.json",
//               "thumbnail": "textures/particles/thumbnails/snow.png"}}
//
// A particle button is labelled with the asset's own name; a transition button with `Name`,
// a space and the id. The asset database owns the assets; main thread.
#pragma once

#include <functional>
#include <string>

#include "engine/content/settings_asset.h"
#include "engine/content/template.h"
#include "engine/render/sprite.h"

class ParticleEffectTemplate : public stage::SettingsAsset {
  public:
    int templateId = 0;                  // "id" in content (Object::id() is the engine's own)
    stage::Ref<stage::Template> prefab;  // root carries ParticleEffectData
    stage::Ref<stage::Sprite> thumbnail;
    std::string Name;  // read by nothing: the label is the asset's name
    bool isNew = false;
};

class TransitionEffectTemplate : public stage::SettingsAsset {
  public:
    using SelectedChangedDelegate = std::function<void(bool)>;

    SelectedChangedDelegate selectedChanged;
    int templateId = 0;                  // "id" in content (Object::id() is the engine's own)
    stage::Ref<stage::Template> prefab;  // root carries SlideImages
    stage::Ref<stage::Sprite> thumbnail;
    std::string Name;

    bool Selected() const { return _selected; }
    // Raises selectedChanged only when the value changes.
    void SetSelected(bool value);

  private:
    bool _selected = false;
};
