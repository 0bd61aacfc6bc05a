// stage — the effects module's content: how particle systems are written in content files.
//
// Registers the field codecs for the particle system's modules (records set member by
// member), for bursts, for curves and gradients, and for the modules' enums by name, so that
// a template can set every field of a ParticleSystem. Renderers, lights and lens flares need
// only the renderer's codecs (materials and textures by content path).
//
// The value forms (see docs/content-format.md, "Particle systems"):
//   curve          [[time, value], ...] with linear tangents, [time, value, in, out] keys with
//                  their own tangents, or {"keys": [...], "tangents": "smooth" | "linear"}
//   MinMaxCurve    2.5 | a curve | {"curve": curve, "multiplier": 2} | {"min": 1, "max": 2} |
//                  {"min": curve, "max": curve, "multiplier": 2}
//   gradient       {"colors": [[time, colour], ...], "alphas": [[time, alpha], ...],
//                   "mode": "Blend" | "Fixed"}; without "alphas" the colours' own alphas
//   MinMaxGradient a colour | a gradient | {"min": colour, "max": colour} |
//                  {"min": gradient, "max": gradient} | {"random": gradient} (a palette)
//
// Registration runs once, from a static initialiser of this module and from the particle
// system's own registration (so that linking the component brings its codecs); calling it
// again does nothing.
#pragma once

namespace stage {

void RegisterFxContent();

}  // namespace stage
