#!/usr/bin/env python3
"""Writes the particle objects: content/templates/particles/*.json, their fonts
(content/fonts/particles/) and their materials (content/materials/particles/).

A particle object is laid over the slideshow in the composition canvas. Its root carries
ParticleEffectData and three layout variants, Portrait (1080x1920 units), Square (1080x1080)
and Landscape (1920x1080); the one for the canvas shape is shown. Each variant holds:

- "Particles": particle systems in world space. The composition canvas sits at the world's
  origin and the projector camera looks at it from in front, 10 world units tall, so the
  systems are written in those units (the particle systems of templates/particle_systems/,
  with their emitters cut to the width that the canvas shape shows).
- "Overlay": a world-space canvas over the particles, scaled so that its 1080 (or 1920)
  canvas units cover the camera's view. It holds a dark soft band for contrast, the tinted
  accents (ParticleEffectData.images, with tone effects for the grayscale control), the title
  (a soft shadow copy and the title; both listed in ParticleText, so SetText changes every
  copy) and the effect's own subtitle.
- "Front" (some effects): a few particles drawn over the title.

Every object is on layer 8, the composition's layer that the projector camera draws.
Beat effects come from attachers, registered in the object's SynchronizablePlugins.

    scripts/tools/particle_objects.py
"""
import copy
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(ROOT, "content")
LAYER = 8
VIEW_HEIGHT = 10.0  # world units the projector camera shows, top to bottom

# name, canvas width, canvas height
SHAPES = (("Portrait", 1080, 1920), ("Square", 1080, 1080), ("Landscape", 1920, 1080))

# One font chain per type style: the Latin face, an Arabic face that matches it, emoji.
FONTS = {
    "airy": ["Noto Sans Display", "Noto Sans Arabic", "Noto Color Emoji"],
    "bold": ["Noto Sans", "Noto Kufi Arabic", "Noto Color Emoji"],
    "elegant": ["Noto Serif Display", "Noto Naskh Arabic", "Noto Color Emoji"],
    "romantic": ["Noto Serif", "Noto Naskh Arabic", "Noto Color Emoji"],
    "mono": ["Noto Sans Mono", "Noto Kufi Arabic", "Noto Color Emoji"],
}

MATERIALS = {
    "ember": ("EmberParticle", "Mobile/Particles/Additive", "textures/particles/ember.png"),
    "petals": ("PetalParticle", "Mobile/Particles/Alpha Blended", "textures/particles/petal.png"),
    "light_leak": ("LightLeakParticle", "Mobile/Particles/Additive",
                   "textures/particles/light_leak.png"),
}


def obj(name, components, children=None, active=True):
    o = {"name": name, "layer": LAYER, "components": components}
    if not active:
        o["active"] = False
    if children:
        o["children"] = children
    return o


def rect(anchor_min=(0, 0), anchor_max=(1, 1), position=(0, 0), size=(0, 0), scale=None):
    fields = {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": [0.5, 0.5],
              "anchoredPosition": list(position), "sizeDelta": list(size)}
    c = {"type": "RectTransform", "fields": fields}
    if scale is not None:
        fields["localScale"] = [scale, scale, scale]
    return c


def centred(position, size):
    return rect((0.5, 0.5), (0.5, 0.5), position, size)


def system_from(name):
    """The ParticleSystem and renderer fields of a shipped particle system."""
    with open(os.path.join(CONTENT, "templates", "particle_systems", name + ".json")) as f:
        root = json.load(f)["root"]
    fields = {c["type"]: c.get("fields", {}) for c in root["components"]}
    position = fields.get("Transform", {}).get("localPosition", [0, 0, 0])
    return position, fields["ParticleSystem"], fields["ParticleSystemRenderer"]


def fit_emitter(system, half_width, density=1.0):
    """Cuts a box emitter to the width the shape shows (plus a margin) and its rate with it."""
    s = copy.deepcopy(system)
    shape = s.get("shape", {})
    if shape.get("shapeType") == "Box":
        full = shape["boxSize"][0]
        width = 2 * half_width + 1.0
        shape["boxSize"] = [width] + shape["boxSize"][1:]
        rate = s["emission"]["rateOverTime"]
        s["emission"]["rateOverTime"] = round(rate * width / full * density, 2)
    return s


def particle(name, position, system, renderer, attachers=()):
    return obj(name, [{"type": "Transform", "fields": {"localPosition": position}},
                      {"type": "ParticleSystem", "fields": system},
                      {"type": "ParticleSystemRenderer", "fields": renderer}, *attachers])


def attach(kind, root, **fields):
    fields.update({"_IsAffectedToUserSetting": True, "_TemplateData": root})
    return {"type": kind, "fields": fields}


def text(value, font, size, colour, min_size=None, alignment="MiddleCenter"):
    fields = {"text": value, "font": "fonts/particles/%s.json" % font, "fontSize": size,
              "alignment": alignment, "color": colour, "raycastTarget": False,
              "horizontalOverflow": "Wrap", "verticalOverflow": "Truncate"}
    if min_size:
        fields.update({"resizeTextForBestFit": True, "resizeTextMinSize": min_size,
                       "resizeTextMaxSize": size})
    return {"type": "Text", "fields": fields}


def image(sprite, colour, tone=False):
    comps = [{"type": "Image", "fields": {"sprite": sprite, "color": colour,
                                          "raycastTarget": False}}]
    if tone:
        comps.append({"type": "ToneEffect", "fields": {"effectFactor": 0}})
    return comps


class Layout:
    """Where the title block goes in one canvas shape."""

    def __init__(self, width, height, place):
        self.width, self.height = width, height
        self.half_width = VIEW_HEIGHT / 2 * width / height  # world units
        margin = 90 if width <= 1080 else 260
        self.box = width - 2 * margin
        # The block sits in the lower or upper fifth, clear of the faces in the middle third.
        # The title's box rises from its baseline line, so a second line grows away from the
        # subtitle under it.
        sign = -1 if place == "bottom" else 1
        self.title_y = sign * (height / 2 - (330 if height > 1080 else 250))
        self.title_box_y = self.title_y + 70
        self.subtitle_y = self.title_y - 135
        self.band_y = self.title_y + 10


def overlay(root, layout, style, variant):
    font, size, colour, subtitle_size, subtitle_colour = (
        style["font"], style["title_size"], style["colour"], style["subtitle_size"],
        style["subtitle_colour"])
    title_box = (layout.box, 240)
    title_at = layout.title_box_y
    children = [
        obj("Band", [centred((0, layout.band_y), (layout.width * 1.3, 560)),
                     *image("textures/particles/band.png", style["band"])]),
    ]
    accents = []
    for i, (dx, dy, w, h, sprite) in enumerate(style["accents"](layout)):
        accents.append("%s/%s/Overlay/Accent %d" % (root, variant, i + 1))
        children.append(obj("Accent %d" % (i + 1), [centred((dx, dy), (w, h)),
                                                   *image(sprite, "#FFFFFF", tone=True)]))
    if style.get("leak"):
        children.insert(0, obj("Warm Leak", [
            rect(),
            {"type": "RawImage", "fields": {"texture": "textures/particles/warm_leak.png",
                                            "material": "materials/particles/grayscale_effect.json",
                                            "color": "#FFFFFFB0", "raycastTarget": False}},
            {"type": "GrayscaleEffectApplier", "fields": {"effect": 0}},
            attach("AddInSynchronizeGivenGrayscale", root, Beats=10, BeatAmount=0.85,
                   RestAmount=0)]))
    # The title's copies share one parent, which takes the beat, so they pulse as one.
    group = "%s/%s/Overlay/Title Group/" % (root, variant)
    copies = [obj("Title Shadow", [rect(position=(4, -6)),
                                   text(style["title"], font, size, "#0000008C", 48,
                                        "LowerCenter")])]
    if style.get("heavy"):
        # The installed faces come in one weight here, so a heavy title is drawn twice, the
        # second copy a few units to the right, which thickens every vertical stroke.
        copies.append(obj("Title Weight", [rect(position=(3, 0)),
                                           text(style["title"], font, size, colour, 48,
                                                "LowerCenter")]))
    copies.append(obj("Title", [rect(), text(style["title"], font, size, colour, 48,
                                             "LowerCenter")]))
    texts = [group + copy["name"] for copy in copies]
    children += [
        obj("Title Group", [centred((0, title_at), title_box), *style["title_beats"](root)],
            copies),
        obj("Subtitle", [centred((0, layout.subtitle_y), (layout.box, 96)),
                         text(style["subtitle"], font, subtitle_size, subtitle_colour, 28),
                         *style.get("subtitle_beats", lambda r: [])(root)]),
    ]
    scale = VIEW_HEIGHT / layout.height
    canvas = obj("Overlay", [rect(scale=round(scale, 7)),
                             {"type": "Canvas", "fields": {"renderMode": "WorldSpace",
                                                           "sortingOrder": 20}}], children)
    return canvas, texts, accents


def build(style):
    root = style["name"]
    variants, texts, images = [], [], []
    for variant, width, height in SHAPES:
        layout = Layout(width, height, style["place"])
        systems = style["particles"](root, layout)
        children = [obj("Particles", [{"type": "Transform"}], systems)]
        canvas, variant_texts, accents = overlay(root, layout, style, variant)
        children.append(canvas)
        if style.get("front"):
            children.append(obj("Front", [{"type": "Transform"}], style["front"](root, layout)))
        texts += variant_texts
        images += accents
        variants.append(obj(variant, [rect()], children))
    data = {"PortraitParticle": root + "/Portrait", "LandscapeParticle": root + "/Landscape",
            "SquareParticle": root + "/Square", "ParticleText": texts, "images": images}
    return {"kind": "template", "name": root,
            "root": obj(root, [rect(), {"type": "ParticleEffectData", "fields": data}],
                        variants)}


# ---- the particle systems of each effect ------------------------------------------------


def shipped(name, density=1.0, order=10, beats=None, renderer_extra=None):
    def make(root, layout):
        position, system, renderer = system_from(name)
        renderer = dict(renderer, sortingOrder=order, **(renderer_extra or {}))
        return [particle(name.capitalize(), position,
                         fit_emitter(system, layout.half_width, density), renderer,
                         beats(root) if beats else [])]
    return make


def embers(root, layout):
    w = 2 * layout.half_width + 1
    system = {
        "main": {"duration": 6, "loop": True, "prewarm": True,
                 "startLifetime": {"min": 5, "max": 8}, "startSpeed": 0,
                 "startSize": {"min": 0.12, "max": 0.32},
                 "startColor": {"random": {"mode": "Fixed", "colors": [
                     [0.4, "#FF7A1A"], [0.75, "#FFB03A"], [1, "#FFE08A"]]}},
                 "maxParticles": 300},
        "emission": {"rateOverTime": round(3.2 * w, 2)},
        "shape": {"shapeType": "Box", "boxSize": [w, 0.4, 0]},
        "velocityOverLifetime": {"enabled": True, "y": {"min": 0.9, "max": 1.8}},
        "colorOverLifetime": {"enabled": True, "color": {
            "colors": [[0, "#FFFFFF"], [1, "#FF5A20"]],
            "alphas": [[0, 0], [0.08, 1], [0.55, 0.8], [1, 0]]}},
        "sizeOverLifetime": {"enabled": True, "size": [[0, 1], [1, 0.3]]},
        "noise": {"enabled": True, "strength": 0.6, "frequency": 0.5, "scrollSpeed": 0.3},
    }
    glow = {
        "main": {"duration": 8, "loop": True, "prewarm": True,
                 "startLifetime": {"min": 6, "max": 8}, "startSpeed": 0,
                 "startSize": {"min": 3, "max": 5}, "startColor": "#FF6A2030",
                 "maxParticles": 20},
        "emission": {"rateOverTime": round(0.12 * w, 2)},
        "shape": {"shapeType": "Box", "boxSize": [w, 0.5, 0]},
        "colorOverLifetime": {"enabled": True, "color": {"alphas": [[0, 0], [0.4, 1], [1, 0]]}},
        "noise": {"enabled": True, "strength": 0.3, "frequency": 0.2},
    }
    return [
        particle("Embers", [0, -5.4, 0], system,
                 {"material": "materials/particles/ember.json", "sortingOrder": 10},
                 [attach("AddInSynchronizeParticle", root, Beats=10, beatSimulation=2.4,
                         restSimulation=1),
                  attach("AddInSynchronizeParticleNoice", root, Beats=10, beatNoice=1.4,
                         restNoice=0.6, _beatNoice=[1.4, 0.6, 0], _restNoice=[0.6, 0.6, 0])]),
        particle("Heat Glow", [0, -5.6, 0], glow,
                 {"material": "materials/particles/light_leak.json", "sortingOrder": 9}),
    ]


def petals(root, layout):
    w = 2 * layout.half_width + 1
    system = {
        "main": {"duration": 8, "loop": True, "prewarm": True,
                 "startLifetime": {"min": 7, "max": 10}, "startSpeed": 0,
                 "startSize": {"min": 0.3, "max": 0.65},
                 "startRotation": {"min": 0, "max": 360},
                 "startColor": {"min": "#FFB7C8", "max": "#FFF0F4"}, "maxParticles": 300},
        "emission": {"rateOverTime": round(0.8 * w, 2)},
        "shape": {"shapeType": "Box", "boxSize": [w, 0.4, 0]},
        "velocityOverLifetime": {"enabled": True, "x": 0.35, "y": {"min": -1.5, "max": -0.8}},
        "colorOverLifetime": {"enabled": True, "color": {
            "alphas": [[0, 0], [0.08, 1], [0.9, 1], [1, 0]]}},
        "rotationOverLifetime": {"enabled": True, "angularVelocity": {"min": -90, "max": 90}},
        "noise": {"enabled": True, "separateAxes": True, "strengthX": 0.7, "strengthY": 0.2,
                  "strengthZ": 0, "frequency": 0.4, "scrollSpeed": 0.2},
    }
    return [particle("Petals", [-0.6, 5.6, 0], system,
                     {"material": "materials/particles/petals.json", "sortingOrder": 10},
                     [attach("AddInSynchronizeParticleSize", root, Beats=10, _SelectAxis="XYZ",
                             beatSize=1.25, minValue=1),
                      attach("AddInSynchronizeRotation", root, Beats=10, beatSpeed=40,
                             restSpeed=0)])]


def light_leaks(root, layout):
    hw = layout.half_width
    leak = {
        "main": {"duration": 10, "loop": True, "prewarm": True,
                 "startLifetime": {"min": 6, "max": 9}, "startSpeed": 0,
                 "startSize": {"min": 4, "max": 7},
                 "startColor": {"random": {"mode": "Fixed", "colors": [
                     [0.5, "#FF9A3C60"], [0.8, "#FF5E7A50"], [1, "#FFD27A58"]]}},
                 "maxParticles": 12},
        "emission": {"rateOverTime": 0.5},
        "shape": {"shapeType": "Box", "boxSize": [1.5, 9, 0]},
        "velocityOverLifetime": {"enabled": True, "y": {"min": -0.25, "max": 0.25}},
        "colorOverLifetime": {"enabled": True, "color": {"alphas": [[0, 0], [0.4, 1], [1, 0]]}},
        "noise": {"enabled": True, "strength": 0.4, "frequency": 0.15, "scrollSpeed": 0.05},
    }
    renderer = {"material": "materials/particles/light_leak.json", "sortingOrder": 10}
    flares = []
    for i, (x, y, size, colour) in enumerate(((-0.72 * hw, 3.3, 2.6, "#FFC880"),
                                               (0.55 * hw, -2.9, 1.6, "#FF9AB0"))):
        flares.append(obj("Flare %d" % (i + 1), [
            {"type": "Transform", "fields": {"localPosition": [x, y, 0]}},
            {"type": "LensFlare", "fields": {"flare": "textures/particles/flare.png",
                                             "brightness": 0.7, "color": colour, "size": size,
                                             "sortingOrder": 11}},
            attach("AddInSynchronizeFlare", root, Beats=10, beatBrightness=1.35,
                   restBrightness=0.7)]))
    return [
        particle("Leak Left", [-hw, 0, 0], leak, renderer,
                 [attach("AddInSynchronizeParticle", root, Beats=10, beatSimulation=2,
                         restSimulation=1)]),
        particle("Leak Right", [hw, 0, 0], leak, renderer),
        *flares,
    ]


def front_over_title(root, layout):
    # A thin band of sparkles right over the title, drawn above it.
    position, system, renderer = system_from("sparkles")
    s = fit_emitter(system, layout.half_width, 0.12)
    s["shape"]["boxSize"] = [s["shape"]["boxSize"][0] * 0.7, 1.4, 0]
    s["main"]["startSize"] = {"min": 0.25, "max": 0.6}
    title_world = round(layout.title_y * VIEW_HEIGHT / layout.height, 3)
    return [particle("Title Sparkles", [0, title_world, 0], s, dict(renderer, sortingOrder=30))]


def scale_beat(amount):
    return lambda root: [attach("AddInSynchronizeScale", root, Beats=10,
                                beatScale=[amount, amount, 1], restScale=[1, 1, 1],
                                _ScaleOnAxis="XYZ")]


def rules(layout):
    # Two thin soft rules either side of the subtitle.
    y = layout.subtitle_y
    off = min(layout.box / 2 - 60, 380)
    return [(-off, y, 180, 6, "textures/particles/band.png"),
            (off, y, 180, 6, "textures/particles/band.png")]


def underline(layout):
    return [(0, layout.title_y - 84, min(layout.box * 0.5, 520), 8, "textures/particles/band.png")]


def halo(layout):
    return [(0, layout.title_y + 30, min(layout.box, 900), 380, "textures/particles/glow.png")]


STYLES = [
    dict(name="Snowfall", file="snowfall", place="top", font="airy", title="Winter Days",
         title_size=84, colour="#F4FAFF", subtitle="let it snow", subtitle_size=40,
         subtitle_colour="#CFE6FFE0", band="#0A1A308C",
         particles=shipped("snow", beats=lambda r: [
             attach("AddInSynchronizeParticle", r, Beats=10, beatSimulation=2.2,
                    restSimulation=1)]),
         accents=rules, title_beats=scale_beat(1.03)),
    dict(name="Confetti Party", file="confetti_party", place="bottom", font="bold", heavy=True,
         title="PARTY TIME", title_size=96, colour="#FFE14D", subtitle="LET'S CELEBRATE",
         subtitle_size=44, subtitle_colour="#FFFFFF", band="#2A0A3A8C",
         particles=shipped("confetti", density=0.8, beats=lambda r: [
             attach("AddInSynchronizeParticleSize", r, Beats=10, _SelectAxis="XYZ",
                    beatSize=1.35, minValue=1),
             attach("AddInSynchronizeParticle", r, Beats=10, beatSimulation=1.8,
                    restSimulation=1)]),
         accents=underline, title_beats=scale_beat(1.06),
         subtitle_beats=lambda r: [attach(
             "AddInSynchronizeColor", r, Beats=10, beatColors=["#FF4D6D", "#4DD2FF", "#7CFF6B"],
             restColor="#FFFFFF")]),
    dict(name="Golden Bokeh", file="golden_bokeh", place="bottom", font="elegant",
         title="Golden Hour", title_size=92, colour="#F6E2B3", subtitle="an evening to remember",
         subtitle_size=40, subtitle_colour="#FFF4DCD0", band="#1A12088C", leak=True,
         particles=shipped("bokeh", density=0.8, beats=lambda r: [
             attach("AddInSynchronizeParticleNoice", r, Beats=10, beatNoice=0.8, restNoice=0.2,
                    _beatNoice=[0.8, 0.8, 0], _restNoice=[0.2, 0.2, 0])]),
         accents=rules, title_beats=scale_beat(1.025)),
    dict(name="Sweet Hearts", file="sweet_hearts", place="bottom", font="romantic",
         title="Love You", title_size=92, colour="#FFE3EC", subtitle="forever and always",
         subtitle_size=42, subtitle_colour="#FFB3C8", band="#3A0A1A8C",
         particles=shipped("hearts", beats=lambda r: [
             attach("AddInSynchronizeParticleSize", r, Beats=10, _SelectAxis="XYZ",
                    beatSize=1.3, minValue=1)]),
         accents=halo, title_beats=scale_beat(1.05),
         subtitle_beats=lambda r: [attach(
             "AddInSynchronizeColor", r, Beats=10, beatColors=["#FF4F7B", "#FFFFFF"],
             restColor="#FFB3C8")]),
    dict(name="Starlight", file="starlight", place="top", font="airy", title="Shine Bright",
         title_size=88, colour="#FFFFFF", subtitle="✦ tonight ✦", subtitle_size=40,
         subtitle_colour="#FFE8A0", band="#1010208C",
         particles=shipped("sparkles", density=0.45, beats=lambda r: [
             attach("AddInSynchronizeParticle", r, Beats=10, beatSimulation=2.5,
                    restSimulation=1)]),
         front=front_over_title, accents=halo, title_beats=scale_beat(1.04)),
    dict(name="Bubble Pop", file="bubble_pop", place="top", font="bold", heavy=True, title="Summer Fun",
         title_size=90, colour="#E9FDFF", subtitle="splash into the weekend", subtitle_size=40,
         subtitle_colour="#9FF0FF", band="#0030488C",
         particles=shipped("bubbles", beats=lambda r: [
             attach("AddInSynchronizeParticleSize", r, Beats=10, _SelectAxis="XYZ",
                    beatSize=1.2, minValue=1)]),
         accents=underline,
         title_beats=lambda r: [attach("AddInSynchronizeVibration", r, Beat=10,
                                       beatVibration=4, restVibration=0)]),
    dict(name="Light Leaks", file="light_leaks", place="bottom", font="elegant",
         title="Memories", title_size=96, colour="#FFF1DE", subtitle="summer, film, us",
         subtitle_size=40, subtitle_colour="#FFD2A8", band="#2010088C", leak=True,
         particles=light_leaks, accents=underline, title_beats=scale_beat(1.03)),
    dict(name="Rising Embers", file="rising_embers", place="top", font="mono",
         title="NIGHT FIRE", title_size=84, colour="#FFD9A0", subtitle="STAY WARM",
         subtitle_size=38, subtitle_colour="#FF9A4A", band="#1A08008C",
         particles=embers, accents=rules, title_beats=scale_beat(1.04)),
    dict(name="Falling Petals", file="falling_petals", place="bottom", font="romantic",
         title="Spring Wedding", title_size=88, colour="#FFFFFF", subtitle="two hearts, one day",
         subtitle_size=40, subtitle_colour="#FFD6E0", band="#3A14248C",
         particles=petals, accents=halo, title_beats=scale_beat(1.03)),
]


def write(path, document):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=1, ensure_ascii=False)
        out.write("\n")


def main():
    for name, families in FONTS.items():
        write(os.path.join(CONTENT, "fonts", "particles", name + ".json"),
              {"kind": "font", "families": families})
    for file, (name, shader, texture) in MATERIALS.items():
        write(os.path.join(CONTENT, "materials", "particles", file + ".json"),
              {"kind": "material", "name": name, "shader": shader,
               "colors": {"_TintColor": "#FFFFFF"}, "textures": {"_MainTex": texture}})
    # The grey-able light leak: named as the material GrayscaleEffectApplier looks for, so
    # the applier keeps it and drives its _EffectAmount.
    write(os.path.join(CONTENT, "materials", "particles", "grayscale_effect.json"),
          {"kind": "material", "name": "GrayscaleEffect", "shader": "GrayscaleEffect",
           "floats": {"_EffectAmount": 0}})
    for style in STYLES:
        write(os.path.join(CONTENT, "templates", "particles", style["file"] + ".json"),
              build(style))
    print("particle objects written:", ", ".join(s["file"] for s in STYLES))


if __name__ == "__main__":
    main()
