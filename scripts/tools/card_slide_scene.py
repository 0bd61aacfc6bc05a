#!/usr/bin/env python3
"""Writes content/scenes/CardSlideScene.json, the render scene, from the layout below.

The render scene rebuilds the editor's composition (the same projector camera, slide parent
and canvas shapes) and records it; over the recorded canvas it shows the progress dialog, the
loading veil of the hand-over and the rate-us card, in the editor's look (the helpers and
colours of main_menu_scene.py). The watermark is part of the composition, so it is recorded.

    scripts/tools/card_slide_scene.py [OUTPUT_FILE]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_menu_scene import (composition_motion, composition_rig, watermark, ACCENT, BACKGROUND, COMPOSITION_LAYER, PANEL, SECONDARY, SHAPES,  # noqa: E402
                             TEXT, UI, call, fill, image, node, primary, rect, secondary, slider,
                             spinner, text)

CANVAS = "Render Canvas/"
DIALOG = CANVAS + "Rendering Dialog/Card/"


def composition():
    return composition_rig([
        # The whole composition's motion animates the slides' parent, as in the editor; the
        # set-up plays the chosen motion state and turns the beat's scale pulse on or off.
        composition_motion(node("Slides", [fill(), {"type": "Animator"}], layer=COMPOSITION_LAYER)),
        node("Particles", [fill()], layer=COMPOSITION_LAYER),
        watermark(layer=COMPOSITION_LAYER),
    ])


def shapes():
    out = []
    for title, letter, aspect, key in SHAPES:
        out.append(node(title + " Preview", [
            rect(size=(600, 1000)),
            {"type": "RawImage", "fields": {"texture": UI + "preview_" + key + ".json", "color": "#FFFFFF",
                                             "raycastTarget": False}},
            {"type": "PreviewFitter", "fields": {"aspectRatio": aspect}},
        ], [node("Cover " + letter, [fill()], active=False)], active=(letter == "P")))
    return node("Recording Area", [fill((48, 560), (-48, -160))], out)


def rendering_dialog():
    fill_bar = node("Ring", [rect(pos=(0, 150), size=(176, 176)), image("#FFFFFF14", "ring")], [
        node("Fill", [fill(), image(ACCENT, "ring", fillAmount=0)]),
        node("Percent", [fill(), text("0 %", 40, TEXT)]),
    ])
    return node("Rendering Dialog", [rect((0, 0), (1, 0), (0.5, 0), (0, 48), (-96, 480))], [
        node("Card", [fill(), image(PANEL, "card_dialog", raycast=True)], [
            fill_bar,
            node("Title", [rect(pos=(0, 10), size=(880, 64)), text("Making your video", 44, TEXT)]),
            slider("Progress", DIALOG[:-1], (0, -80), 0, 1, 0, width=760),
            node("Caption", [rect(pos=(0, -160), size=(880, 48)),
                             text("Keep the app open until it is done", 28, SECONDARY)]),
        ]),
    ])


def loading():
    return node("Loading", [fill(), image("#000000BF", raycast=True)], [spinner(size=120)], active=False)


def rate_us():
    card = node("Card", [rect(size=(880, 560)), image(PANEL, "card_dialog", raycast=True)], [
        node("Title", [rect(pos=(0, 192), size=(784, 64)), text("Enjoying Pulsereel?", 44, TEXT)]),
        node("Body", [rect(pos=(0, 96), size=(752, 96)),
                      text("Your video is saved. A rating helps us a lot.", 30, SECONDARY)]),
        primary("Rate", (0, -64), "Rate us", [call("DialogManager", "DialogManager", "OnClickRateUs")]),
        secondary("Later", (0, -184), "Later", [call("DialogManager", "DialogManager", "OnClickLater")]),
    ])
    return node("Rate Us", [fill(), image("#00000099", raycast=True)], [card], active=False)


def render_canvas():
    return node("Render Canvas", [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
                                      "matchWidthOrHeight": 0}},
    ], [node("Background", [fill(), image(BACKGROUND)]),
        node("Header", [rect((0, 1), (1, 1), (0.5, 1), (0, -32), (0, 96))],
             [node("Title", [fill(), text("Exporting", 48, TEXT)])]),
        shapes(), rendering_dialog(), loading(), rate_us()])


def projector():
    area = CANVAS + "Recording Area/"
    fields = {"MainCamera": "Projector Camera"}
    for title, letter, _, key in SHAPES:
        fields["PreviewProjector_" + title] = area + title + " Preview"
        fields["_myRenderTexture_" + title] = UI + "preview_" + key + ".json"
        fields["loadingPanel" + letter] = area + title + " Preview/Cover " + letter
    return node("Projector", [{"type": "Projector", "fields": fields}])


def scene():
    roots = [
        node("Logger", [{"type": "LoggerHelper", "fields": {"appManager": "settings/app_manager.json",
                                                            "reporter": "templates/log_viewer.json"}}]),
        node("ExportController", [{"type": "ExportController"}]),
        node("Main Camera", [
            {"type": "Transform", "fields": {"localPosition": [0, 0, -10]}},
            {"type": "Camera", "fields": {"backgroundColor": BACKGROUND, "cullingMask": 1}},
        ]),
        # The song plays here, and the recorder takes this source's output.
        node("Music", [{"type": "AudioSource", "fields": {"playOnAwake": False, "loop": True}}]),
        node("AudioSpectrum", [{"type": "AudioSpectrum", "fields": {"specturmMultipler": 30}}]),
    ] + composition() + [
        render_canvas(),
        projector(),
        node("Capture", [{"type": "Capture", "fields": {
            "interAd": "N", "bannerAd": "N", "recordableAudio": "Music", "cam": "Projector Camera"}}]),
        node("DialogManager", [{"type": "DialogManager", "fields": {
            "downloaderSlide": DIALOG + "Progress", "prTxt": DIALOG + "Ring/Percent",
            "fillableImage": DIALOG + "Ring/Fill", "loadingPanel": CANVAS + "Loading",
            "renderingDialog": CANVAS + "Rendering Dialog", "rateUsDialog": CANVAS + "Rate Us",
            "storePage": "settings/store_page.json"}}]),
        # The slideshow player starts before the set-up, so it has found its music source.
        node("SlideShow", [{"type": "TransitionManagerOptimized", "fields": {
            "firstImgPrefab": "templates/transitions/first_slide.json",
            "repeatTranstionPrefab": "templates/transitions/zoom_punch.json",
            "placeToInstiante": "Composition/Slides", "sceneAudioSource": "Music"}}]),
        node("ApplyExportSetting", [{"type": "ApplyExportSetting", "fields": {
            "parentOfTransition": "Composition/Slides", "parentOfParticle": "Composition/Particles",
            "motionAnimator": "Composition/Slides", "projector": "Projector",
            "watermark": "Composition/Watermark"}}]),
    ]
    return {"kind": "scene", "roots": roots}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "scenes",
                                                              "CardSlideScene.json")
    with open(path, "w") as out:
        json.dump(scene(), out, indent=1, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
