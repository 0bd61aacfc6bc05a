#!/usr/bin/env python3
"""Writes the built-in slide templates and their animator controllers.

    scripts/tools/transition_templates.py [CONTENT_FOLDER]

Each slide template is a UI tree whose root fills the slide parent (stretch anchors), carries
`SlideImages` (the images that show the photo, all in cover mode) and an `Animator` that plays
the slide's one state: an "in" motion of 0.4-0.8 s that eases out, then a slow zoom or drift
until the next slide covers it. Beat effects are declared by attachers on objects that no
animator curve touches, because the animator writes its properties after the effects every
frame and would flatten the pulse.

The animator format has linear and smooth (ease-in-out) curves only; the ease-out of an "in"
motion is sampled here into linear keys, which is why these files are generated rather than
written by hand. Standard library only.
"""
import json
import math
import os
import sys

CONTENT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")

# How long the slow motion after the "in" runs; the longest slide time is 5 s and the next
# slide's own "in" still shows this one underneath for a moment.
HOLD = 6.0


# ---- building blocks of the object tree -------------------------------------------------

def rect(anchor_min=(0, 0), anchor_max=(1, 1), pivot=(0.5, 0.5), position=(0, 0), size=(0, 0)):
    return {"type": "RectTransform", "fields": {
        "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "pivot": list(pivot),
        "anchoredPosition": list(position), "sizeDelta": list(size)}}


def node(name, components=(), children=(), oid=None, active=True):
    out = {"name": name}
    if oid is not None:
        out["id"] = oid
    if not active:
        out["active"] = False
    out["components"] = list(components)
    if children:
        out["children"] = list(children)
    return out


def stretch(name, extra=(), children=(), oid=None, **placement):
    return node(name, [rect(**placement)] + list(extra), children, oid)


def photo_image(**fields):
    values = {"color": "#FFFFFF", "aspectMode": "Cover", "raycastTarget": False}
    values.update(fields)
    return {"type": "Image", "fields": values}


def color_image(color, **fields):
    values = {"color": color, "raycastTarget": False}
    values.update(fields)
    return {"type": "Image", "fields": values}


def template(name, file_stem, photo_ids, children, root_extra=()):
    root = node(name, [
        rect(),
        {"type": "SlideImages", "fields": {"ImageList": ["#%d" % i for i in photo_ids]}},
        {"type": "Animator", "fields": {"controller": "animators/transitions/%s.json" % file_stem}},
    ] + list(root_extra), children)
    return {"kind": "template", "name": name, "root": root}


# ---- attachers (the beat effects) ----------------------------------------------------

def beat_scale(scale, beats=10):
    return {"type": "AddInSynchronizeScale", "fields": {
        "Beats": beats, "beatScale": [scale, scale, 1], "restScale": [1, 1, 1],
        "_ScaleOnAxis": "XYZ"}}


def beat_position(lift, beats=10):
    return {"type": "AddInSynchronizePosition", "fields": {
        "Beats": beats, "beatPos": lift, "restPos": 0}}


def beat_rotation(beat_speed, rest_speed, clockwise=True, beats=10):
    return {"type": "AddInSynchronizeRotation", "fields": {
        "Beats": beats, "beatSpeed": beat_speed, "restSpeed": rest_speed, "ClockWise": clockwise}}


def beat_vibration(amplitude, rest=0):
    return {"type": "AddInSynchronizeVibration", "fields": {
        "beatVibration": amplitude, "restVibration": rest}}


def beat_fill(beat_amount, rest_amount, beats=10):
    return {"type": "AddInSynchronizeImageFill", "fields": {
        "Beats": beats, "BeatAmount": beat_amount, "RestAmount": rest_amount}}


def beat_tone(beat_amount, rest_amount, beats=10):
    return {"type": "AddInSynchronizeUiEffectToneMode", "fields": {
        "Beats": beats, "BeatAmount": beat_amount, "RestAmount": rest_amount}}


def beat_grayscale(beat_amount, rest_amount, beats=10):
    return {"type": "AddInSynchronizeGivenGrayscale", "fields": {
        "Beats": beats, "BeatAmount": beat_amount, "RestAmount": rest_amount}}


def beat_color(colors, rest, images=None, beats=10):
    fields = {"Beats": beats, "beatColors": colors, "restColor": rest}
    if images:
        fields["UseWithoutSelf"] = True
        fields["_ImageList"] = ["#%d" % i for i in images]
    return {"type": "AddInSynchronizeColor", "fields": fields}


def beat_gradient(beat_offset, rest_offset, beat_rotation=None, rest_rotation=None, beats=10):
    fields = {"Beats": beats, "IsSynchronizeOffset": True, "beatOffset": beat_offset,
              "restOffset": rest_offset}
    if beat_rotation is not None:
        fields.update({"IsSynchronizeRotation": True, "Type": "Inherent",
                       "beatRotation": beat_rotation, "restRotation": rest_rotation})
    return {"type": "AddInSynchronizeUIGradient", "fields": fields}


# ---- curves ------------------------------------------------------------------------

def ease_out(t0, t1, v0, v1, steps=8, power=3):
    """Keys of an ease-out from v0 at t0 to v1 at t1 (fast start, gentle landing)."""
    keys = []
    for i in range(steps + 1):
        u = i / steps
        k = 1 - (1 - u) ** power
        keys.append([round(t0 + (t1 - t0) * u, 4), round(v0 + (v1 - v0) * k, 5)])
    return keys


def ease_out_back(t0, t1, v0, v1, steps=10, overshoot=1.4):
    """An ease-out that passes the end value a little and settles back (a drop that lands)."""
    keys = []
    c = overshoot
    for i in range(steps + 1):
        u = i / steps
        k = 1 + (c + 1) * (u - 1) ** 3 + c * (u - 1) ** 2
        keys.append([round(t0 + (t1 - t0) * u, 4), round(v0 + (v1 - v0) * k, 5)])
    return keys


def then(keys, *more):
    """Appends further [time, value] keys after an eased segment."""
    return keys + [list(k) for k in more]


def curve(path, component, prop, keys, tangents="linear"):
    out = {"path": path, "component": component, "property": prop, "keys": keys}
    if tangents != "linear":
        out["tangents"] = tangents
    return out


def scale_curves(path, keys):
    return [curve(path, "RectTransform", "localScale.x", keys),
            curve(path, "RectTransform", "localScale.y", keys)]


def animator(name, curves, length=HOLD):
    return {"kind": "animator", "name": name, "defaultState": "In",
            "states": [{"name": "In", "loop": False, "length": length, "curves": curves}]}


# ---- the templates -----------------------------------------------------------------

def first_slide():
    """Fades up from the dark and settles from a slight zoom into a slow push."""
    tree = template("FirstSlide", "first_slide", [1], [
        stretch("Motion", [{"type": "CanvasGroup", "fields": {"alpha": 0}}], [
            stretch("Beat", [beat_scale(1.03)], [
                stretch("Photo", [photo_image()], oid=1)])])])
    anim = animator("FirstSlide", [
        curve("Motion", "CanvasGroup", "alpha", ease_out(0, 0.6, 0, 1, steps=6, power=2)),
        *scale_curves("Motion", then(ease_out(0, 0.8, 1.12, 1.05), [HOLD, 1.0])),
    ])
    return tree, anim


def zoom_punch():
    """Punches in from a big zoom with a white hit; each beat pulses the scale and flashes."""
    tree = template("ZoomPunch", "zoom_punch", [1], [
        stretch("Motion", [{"type": "CanvasGroup", "fields": {"alpha": 0}}], [
            stretch("Beat", [beat_scale(1.05)], [
                stretch("Photo", [photo_image()], oid=1)])]),
        stretch("Hit", [color_image("#FFFFFF00")]),
        stretch("BeatFlash", [color_image("#FFFFFF00"),
                              beat_color([[1, 1, 1, 0.22]], [1, 1, 1, 0])]),
    ])
    anim = animator("ZoomPunch", [
        curve("Motion", "CanvasGroup", "alpha", ease_out(0, 0.2, 0, 1, steps=4, power=2)),
        *scale_curves("Motion", then(ease_out(0, 0.5, 1.45, 1.0), [HOLD, 1.06])),
        curve("Hit", "Image", "color.a", [[0, 0], [0.12, 0.55], [0.45, 0]]),
    ])
    return tree, anim



def ghost_slide():
    """Slides in from the right with two fading ghost copies trailing it; beats lift it."""
    tree = template("GhostSlide", "ghost_slide", [1, 2, 3], [
        stretch("Motion", [], [
            stretch("Beat", [beat_position(16)], [
                stretch("Ghost2", [photo_image(color=[1, 1, 1, 0.25])], oid=3),
                stretch("Ghost1", [photo_image(color=[1, 1, 1, 0.45])], oid=2),
                stretch("Photo", [photo_image()], oid=1)])])])
    # The ghosts travel faster than the photo, so they run ahead of it over the previous slide
    # and fade as it lands.
    slide = ease_out(0, 0.6, 2000, 0)
    ahead = ease_out(0, 0.42, 2000, 0)
    further = ease_out(0, 0.3, 2000, 0)
    anim = animator("GhostSlide", [
        curve("Motion/Beat/Photo", "RectTransform", "anchoredPosition.x",
              then(slide, [HOLD, -24])),
        curve("Motion/Beat/Ghost1", "RectTransform", "anchoredPosition.x",
              then(ahead, [HOLD, -24])),
        curve("Motion/Beat/Ghost2", "RectTransform", "anchoredPosition.x",
              then(further, [HOLD, -24])),
        curve("Motion/Beat/Ghost1", "Image", "color.a", [[0, 0.5], [0.3, 0.5], [0.65, 0]]),
        curve("Motion/Beat/Ghost2", "Image", "color.a", [[0, 0.3], [0.2, 0.3], [0.55, 0]]),
        *scale_curves("Motion", [[0, 1.06], [HOLD, 1.1]]),
    ])
    return tree, anim


def split_strips():
    """Four vertical strips of the photo slide in from alternate ends, and a beat during the
    change shoots light up the seams between them; once the strips have landed the seams fade
    out, and beats pulse the picture's scale."""
    count = 4
    strips, curves, ids = [], [], []
    landed = 0
    for i in range(count):
        oid = i + 1
        ids.append(oid)
        strips.append(stretch("Strip%d" % i, [{"type": "RectMask"}], [
            stretch("Photo", [photo_image()], oid=oid,
                    anchor_min=(-i, 0), anchor_max=(count - i, 1))],
            anchor_min=(i / count, 0), anchor_max=((i + 1) / count, 1)))
        start = 2200 if i % 2 == 0 else -2200
        delay = 0.07 * i
        keys = [[0, start]] + [[round(t + delay, 4), v] for t, v in ease_out(0, 0.55, start, 0)]
        landed = max(landed, keys[-1][0])
        curves.append(curve("Beat/Strip%d" % i, "RectTransform", "anchoredPosition.y", keys))
        curves += scale_curves("Beat/Strip%d/Photo" % i, [[0, 1.0], [HOLD, 1.05]])
    seams = []
    for i in range(1, count):
        seams.append(stretch("Seam%d" % i, [
            color_image([1, 1, 1, 0.9], type="Filled", fillMethod="Vertical", fillOrigin=0,
                        fillAmount=0),
            beat_fill(1.0, 0.0)],
            anchor_min=(i / count, 0), anchor_max=(i / count, 1), size=(12, 0)))
    # The seams belong to the change: a beat's light eases back slowly, and seams left lit by
    # the song's beats would stand over the settled photo for the rest of the slide.
    curves.append(curve("Beat/Seams", "CanvasGroup", "alpha",
                        [[0, 1], [landed, 1], [round(landed + 0.15, 4), 0]]))
    tree = template("SplitStrips", "split_strips", ids, [
        stretch("Beat", [beat_scale(1.04)], strips + [
            stretch("Seams", [{"type": "CanvasGroup", "fields": {"alpha": 1}}], seams)])])
    return tree, animator("SplitStrips", curves)


def radial_reveal():
    """Sweeps the photo in like a clock hand while soft light rays turn over it, faster on
    each beat."""
    tree = template("RadialReveal", "radial_reveal", [1], [
        stretch("Motion", [], [
            stretch("Photo", [photo_image(type="Filled", fillMethod="Radial360", fillOrigin=2,
                                          fillClockwise=True, fillAmount=0)], oid=1)]),
        stretch("Glow", [{"type": "CanvasGroup", "fields": {"alpha": 0}}], [
            stretch("Rays", [
                {"type": "Image", "fields": {"sprite": "textures/transitions/rays.png",
                                              "color": [1, 0.96, 0.88, 0.55],
                                              "raycastTarget": False}},
                beat_rotation(70, 5)],
                anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), size=(2400, 2400))]),
    ])
    anim = animator("RadialReveal", [
        curve("Motion/Photo", "Image", "fillAmount", ease_out(0, 0.7, 0, 1)),
        *scale_curves("Motion", then(ease_out(0, 0.7, 1.1, 1.03), [HOLD, 1.0])),
        curve("Glow", "CanvasGroup", "alpha", [[0, 0], [0.35, 0.9], [1.2, 0.45]]),
    ])
    return tree, anim


def blinds():
    """Opens like window blinds, slat after slat from the top; beats tint the photo warm or
    cool for a moment."""
    count = 8
    slats, curves, ids = [], [], []
    for i in range(count):
        oid = i + 1
        ids.append(oid)
        top = 1 - i / count
        slats.append(stretch("Slat%d" % i, [
            color_image("#FFFFFF", type="Filled", fillMethod="Vertical", fillOrigin=1,
                        fillAmount=0),
            {"type": "Mask", "fields": {"showMaskGraphic": False}}], [
            stretch("Photo", [photo_image()], oid=oid,
                    anchor_min=(0, -(count - 1 - i)), anchor_max=(1, i + 1))],
            anchor_min=(0, top - 1 / count), anchor_max=(1, top)))
        delay = 0.045 * i
        curves.append(curve("Motion/Slat%d" % i, "Image", "fillAmount",
                            [[0, 0]] + [[round(t + delay, 4), v]
                                        for t, v in ease_out(0, 0.45, 0, 1, steps=6)]))
    tree = template("Blinds", "blinds", ids, [
        stretch("Motion", [beat_color([[1, 0.86, 0.78, 1], [0.82, 0.9, 1, 1], [1, 0.95, 0.8, 1]],
                                      [1, 1, 1, 1], images=ids)], slats)])
    curves += scale_curves("Motion", [[0, 1.04], [HOLD, 1.0]])
    return tree, animator("Blinds", curves)


def framed_print():
    """A white-bordered print drops onto a dimmed copy of the photo, lands with a little
    bounce and a tilt; beats lift it."""
    tree = template("FramedPrint", "framed_print", [1, 2], [
        stretch("Backdrop", [], [
            stretch("Photo", [photo_image(color="#74747C")], oid=1)]),
        stretch("Print", [], [
            stretch("Lift", [beat_position(14)], [
                stretch("Shadow", [color_image("#00000070")], position=(14, -20)),
                stretch("Paper", [color_image("#F7F4EE")], [
                    stretch("Photo", [photo_image()], oid=2, size=(-56, -56))])])],
            anchor_min=(0.1, 0.16), anchor_max=(0.9, 0.84)),
    ])
    anim = animator("FramedPrint", [
        *scale_curves("Backdrop", [[0, 1.12], [HOLD, 1.04]]),
        *scale_curves("Print", then(ease_out_back(0, 0.65, 1.6, 1.0), [HOLD, 0.98])),
        curve("Print", "RectTransform", "localEulerAngles.z",
              then(ease_out(0, 0.65, -14, -3), [HOLD, -1.5])),
        curve("Backdrop/Photo", "Image", "color.a", [[0, 0], [0.3, 1]]),
    ])
    return tree, anim


def grey_flash():
    """Arrives as a bright flash that drains into colour; every beat drains the colour out
    for a moment, under a dark vignette."""
    tree = template("GreyFlash", "grey_flash", [1], [
        stretch("Motion", [], [
            stretch("Photo", [photo_image(material="materials/transitions/grey_flash.json")],
                    oid=1)]),
        stretch("Vignette", [
            {"type": "RawImage", "fields": {"texture": "textures/transitions/vignette.png",
                                             "material": "materials/transitions/grey_flash.json",
                                             "color": [1, 1, 1, 0.8], "raycastTarget": False}},
            {"type": "GrayscaleEffectApplier", "fields": {"effect": 0}},
            beat_grayscale(0.9, 0.0)]),
        stretch("Flash", [color_image("#FFFFFF00")]),
    ])
    anim = animator("GreyFlash", [
        curve("Flash", "Image", "color.a", [[0, 0.9], [0.5, 0]]),
        *scale_curves("Motion", then(ease_out(0, 0.6, 1.1, 1.02), [HOLD, 1.06])),
    ])
    return tree, anim


def mirrored_grid():
    """Four mirrored copies of the photo fly in from the corners into a 2x2 grid; beats drain
    the colour from one diagonal pair."""
    tiles, curves = [], []
    corners = [("TopLeft", (0, 0.5), (0.5, 1), (1, 1), False),
               ("TopRight", (0.5, 0.5), (1, 1), (-1, 1), True),
               ("BottomLeft", (0, 0), (0.5, 0.5), (1, -1), True),
               ("BottomRight", (0.5, 0), (1, 0.5), (-1, -1), False)]
    ids = []
    for n, (name, lo, hi, (sx, sy), toned) in enumerate(corners):
        oid = n + 1
        ids.append(oid)
        comps = [photo_image()]
        if toned:
            comps += [{"type": "ToneEffect", "fields": {"effectFactor": 0}}, beat_tone(0.85, 0.0)]
        tiles.append(stretch(name, [{"type": "RectMask"}],
                             [stretch("Photo", comps, oid=oid)],
                             anchor_min=lo, anchor_max=hi, size=(-8, -8)))
        dx = -700 if lo[0] == 0 else 700
        dy = 1000 if hi[1] == 1 else -1000
        delay = 0.06 * n
        keys_x = [[0, dx]] + [[round(t + delay, 4), v] for t, v in ease_out(0, 0.55, dx, 0)]
        keys_y = [[0, dy]] + [[round(t + delay, 4), v] for t, v in ease_out(0, 0.55, dy, 0)]
        curves.append(curve("Tiles/" + name, "RectTransform", "anchoredPosition.x", keys_x))
        curves.append(curve("Tiles/" + name, "RectTransform", "anchoredPosition.y", keys_y))
        grow = [[0, 0.6]] + [[round(t + delay, 4), v] for t, v in ease_out(0, 0.55, 0.6, 1.0)]
        curves += scale_curves("Tiles/" + name, grow)
        curves.append(curve("Tiles/" + name + "/Photo", "RectTransform", "localScale.x",
                            [[0, sx], [HOLD, 1.06 * sx]]))
        curves.append(curve("Tiles/" + name + "/Photo", "RectTransform", "localScale.y",
                            [[0, sy], [HOLD, 1.06 * sy]]))
    tree = template("MirroredGrid", "mirrored_grid", ids, [
        stretch("Backing", [color_image("#F4F1EA00")]),
        stretch("Tiles", [{"type": "RectMask"}], tiles)])
    # The white seams fade in only as the tiles land, so the previous slide shows between the
    # flying tiles.
    curves.append(curve("Backing", "Image", "color.a", [[0, 0], [0.45, 0], [0.75, 1]]))
    return tree, animator("MirroredGrid", curves)


def gradient_sweep():
    """Wipes the photo in from the left under a pink-to-orange glow; beats push the glow
    across and turn it."""
    wipe = dict(type="Filled", fillMethod="Horizontal", fillOrigin=0, fillAmount=0)
    tree = template("GradientSweep", "gradient_sweep", [1], [
        stretch("Motion", [], [stretch("Photo", [photo_image(**wipe)], oid=1)]),
        stretch("Glow", [{"type": "CanvasGroup", "fields": {"alpha": 1}}], [
            stretch("Gradient", [
                color_image("#FFFFFF", **wipe),
                {"type": "UIGradient", "fields": {"direction": "Angle", "rotation": 35,
                                                   "color1": [1, 0.3, 0.43, 0.6],
                                                   "color2": [1, 0.62, 0.26, 0.0],
                                                   "offset": 0}},
                beat_gradient(0.45, 0.0, 50, 35)])]),
    ])
    anim = animator("GradientSweep", [
        curve("Motion/Photo", "Image", "fillAmount", ease_out(0, 0.65, 0, 1)),
        curve("Glow/Gradient", "Image", "fillAmount", ease_out(0, 0.65, 0, 1)),
        curve("Glow", "CanvasGroup", "alpha", [[0, 1], [0.6, 1], [1.4, 0.55]]),
        *scale_curves("Motion", [[0, 1.0], [HOLD, 1.05]]),
    ])
    return tree, anim


def shake():
    """Drops in from above, gathering speed, and hits with a hard shake that dies away;
    beats shake it a little."""
    tree = template("Shake", "shake", [1], [
        stretch("Motion", [], [
            stretch("Beat", [beat_vibration(9)], [
                stretch("Photo", [photo_image()], oid=1)])]),
    ])
    land = 0.3
    fall = [[round(land * i / 6, 4), round(2200 * (1 - (i / 6) ** 2), 2)] for i in range(7)]
    jolts_y = [[land + 0.05, -40], [land + 0.11, 26], [land + 0.17, -16], [land + 0.24, 9],
               [land + 0.31, -4], [land + 0.4, 0], [HOLD, 0]]
    jolts_x = [[0, 0], [land, 0], [land + 0.06, 22], [land + 0.12, -18], [land + 0.18, 11],
               [land + 0.25, -6], [land + 0.33, 2], [land + 0.42, 0], [HOLD, 0]]
    anim = animator("Shake", [
        *scale_curves("Motion", [[0, 1.1], [land, 1.1], [land + 0.06, 1.14], [land + 0.3, 1.08],
                                 [HOLD, 1.12]]),
        curve("Motion", "RectTransform", "anchoredPosition.y", fall + jolts_y),
        curve("Motion", "RectTransform", "anchoredPosition.x", jolts_x),
    ])
    return tree, anim


TEMPLATES = {
    "first_slide": first_slide,
    "zoom_punch": zoom_punch,
    "ghost_slide": ghost_slide,
    "split_strips": split_strips,
    "radial_reveal": radial_reveal,
    "blinds": blinds,
    "framed_print": framed_print,
    "grey_flash": grey_flash,
    "mirrored_grid": mirrored_grid,
    "gradient_sweep": gradient_sweep,
    "shake": shake,
}

# The shared material of the grey flash: the photo draws with it, and the vignette's grayscale
# applier writes the beat's amount into it, so the photo drains with the beat. Named as the
# applier expects, so that it keeps this one instead of loading its own.
GREY_FLASH_MATERIAL = {"kind": "material", "name": "GrayscaleEffect", "shader": "GrayscaleEffect",
                       "floats": {"_EffectAmount": 0}}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


def main():
    for stem, make in TEMPLATES.items():
        tree, anim = make()
        write(os.path.join(CONTENT, "templates", "transitions", stem + ".json"), tree)
        write(os.path.join(CONTENT, "animators", "transitions", stem + ".json"), anim)
        print("wrote", stem)
    write(os.path.join(CONTENT, "materials", "transitions", "grey_flash.json"), GREY_FLASH_MATERIAL)


if __name__ == "__main__":
    main()
