// stage — the renderer's content: `{"kind": "material", "shader": ...}` files become Material
// assets and `{"kind": "sprites", ...}` files SpriteSheet assets; components may refer to
// materials, textures and sprites by content path, and cameras say their clear mode by name.
//
// A sprite is named "sprites/icons.json#play" (one sprite of a sheet), "sprites/icons.json"
// (a sheet of one sprite) or "textures/photo.png" (the whole picture).
//
// A material whose shader the app does not have (content made for another renderer, or a
// bundle older than the app) still loads: it keeps the shader's name on a stand-in shader
// that draws like "UI/Default", so it can be re-bound by name later and shows its texture
// meanwhile. The stand-in is not in the shader registry, so Shader::Find(name) stays empty.
//
// Registration runs once, from a static initialiser of this module; calling it again does
// nothing. The loaders run on whichever thread loads the asset (they touch no GL).
#pragma once

#include <memory>
#include <string>

namespace stage {

class Shader;

void RegisterMaterialContent();

// The registered shader called `name`, or a stand-in of that name when there is none.
std::shared_ptr<Shader> ShaderOrStandIn(const std::string& name);

}  // namespace stage
