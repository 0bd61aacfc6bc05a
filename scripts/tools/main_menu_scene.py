#!/usr/bin/env python3
"""Writes content/scenes/MainMenu.json, the editor scene, from the layout below.

The scene is a large, regular tree (seven menu buttons, seven panels, four overlays, three
preview shapes); writing it from one description keeps its spacing, colours and bindings
consistent. Reference 1080x1920 portrait, 8-unit grid: header 127 high, bottom menu 230, tool
panel 440 above the menu, the preview fitted into the space between. Dark theme with one
accent. Pictures come from scripts/tools/editor_pictures.py.

    scripts/tools/main_menu_scene.py [OUTPUT_FILE]
"""
import json
import os
import sys

BACKGROUND = "#121218"
PANEL = "#1C1C24"
RAISED = "#2A2A35"
HAIRLINE = "#FFFFFF14"
ACCENT = "#FF4D6D"
TEXT = "#F2F2F5"
SECONDARY = "#A0A0AE"
FONT = "fonts/editor.json"
UI = "textures/ui/"

HEADER = 127
MENU = 230
PANEL_HEIGHT = 440
COMPOSITION_LAYER = 8
CONTENT = "Editor Canvas/Panels/"


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(0, 0),
         scale=None):
    fields = {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
              "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if scale:
        fields["localScale"] = list(scale)
    return {"type": "RectTransform", "fields": fields}


def fill(offset_min=(0, 0), offset_max=(0, 0)):
    """Stretched over the parent, inset by the offsets (left/bottom, right/top)."""
    left, bottom = offset_min
    right, top = offset_max
    return rect((0, 0), (1, 1), (0.5, 0.5), ((left + right) / 2, (bottom + top) / 2),
                (right - left, top - bottom))


def image(color="#FFFFFF", sprite=None, raycast=False, **extra):
    fields = {"color": color, "raycastTarget": raycast}
    if sprite:
        fields["sprite"] = UI + sprite + ".png"
    fields.update(extra)
    return {"type": "Image", "fields": fields}


def text(value, size, color=TEXT, align="MiddleCenter"):
    return {"type": "Text", "fields": {"text": value, "font": FONT, "fontSize": size, "color": color,
                                       "alignment": align, "raycastTarget": False}}


def node(name, components, children=None, active=True, layer=None):
    out = {"name": name}
    if not active:
        out["active"] = False
    if layer is not None:
        out["layer"] = layer
    out["components"] = components
    if children:
        out["children"] = children
    return out


def call(target, component, operation, argument=None):
    c = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    return c


def button(name, placement, sprite, color, label=None, label_color=TEXT, label_size=32,
           calls=(), children=()):
    kids = list(children)
    if label:
        kids.append(node("Label", [fill(), text(label, label_size, label_color)]))
    return node(name, [placement, image(color, sprite, raycast=True),
                       {"type": "Button", "fields": {"onClick": list(calls)}}], kids)


def icon(name, sprite, size, color=TEXT, pos=(0, 0)):
    return node(name, [rect(pos=pos, size=(size, size)), image(color, sprite)])


# --- the composition, drawn by the projector camera into the active shape's texture

def composition_rig(children):
    """The projector camera and the composition canvas over `children`; the render scene has the
    same rig around its own children."""
    return [
        node("Projector Camera", [
            {"type": "Transform", "fields": {"localPosition": [0, 0, -10]}},
            {"type": "Camera", "fields": {"backgroundColor": "#000000", "cullingMask": 1 << COMPOSITION_LAYER,
                                          "depth": -1}},
        ]),
        node("Composition", [
            {"type": "RectTransform"},
            {"type": "Canvas", "fields": {"renderMode": "ScreenCamera", "worldCamera": "Projector Camera",
                                          "scaleMode": "ScaleWithScreenSize",
                                          "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}},
            {"type": "CompositionReference"},
        ], [node("Backdrop", [fill(), image("#000000")], layer=COMPOSITION_LAYER)] + children,
            layer=COMPOSITION_LAYER),
    ]


def composition_motion(slides):
    """The whole composition's motion on the slides' parent, the same in the editor and the render
    scene: the motion states (MotionX, MotionY, MotionD, Motion, Off) drift the slides, which sit
    zoomed by 6 % so that the drift never shows an edge. The beat switch turns the scale pulse on
    and off (it starts off), so the two never write the same property."""
    fields_of(slides, "Animator")["controller"] = "animators/editor/composition_motion.json"
    slides["components"][0]["fields"]["localScale"] = [1.06, 1.06, 1]
    slides["components"].append({"type": "SynchronizeScale", "fields": {
        "enabled": False, "min": [1.06, 1.06, 1], "max": [1.1, 1.1, 1]}})
    return slides


# The watermark: a dark pill with the app's name in the bottom right corner of the composition.
WATERMARK_SIZE = (420, 96)
WATERMARK_MARGIN = 40
WATERMARK_FONT = 34
# The composition canvas's size in units in each shape's texture (the canvas scaler at a match of
# 0.5 over 720x1280, 960x960 and 1280x720).
COMPOSITION_UNITS = {"portrait": (1080, 1920), "square": (1440, 1440), "landscape": (1920, 1080)}


def watermark(layer=None):
    """The recorded watermark, inside the composition."""
    (width, height), margin = WATERMARK_SIZE, WATERMARK_MARGIN
    return node("Watermark", [rect((1, 0), (1, 0), (1, 0), (-margin, margin), (width, height)),
                              image("#00000066", "pill")],
                [node("Label", [fill(), text("Made with Pulsereel", WATERMARK_FONT, "#FFFFFFE6")], layer=layer)],
                layer=layer)


def preview_watermark(key, shown_width):
    """The editor's copy of the watermark over one preview shape, `shown_width` units wide: the
    same place and size in proportion to the shape as the recorded one, so the preview shows what
    the export records."""
    units_w, units_h = COMPOSITION_UNITS[key]
    (width, height), margin = WATERMARK_SIZE, WATERMARK_MARGIN
    mark = watermark()
    mark["components"][0] = rect((1 - (margin + width) / units_w, margin / units_h),
                                 (1 - margin / units_w, (margin + height) / units_h), (1, 0))
    label = mark["children"][0]
    fields_of(label, "Text")["fontSize"] = round(WATERMARK_FONT * shown_width / units_w)
    return mark


def composition():
    return composition_rig([
        # The whole composition's motion (drift and zoom) animates the slides' parent.
        node("Slides", [fill(), {"type": "Animator"}], layer=COMPOSITION_LAYER),
        node("Preview Reel", [fill()], layer=COMPOSITION_LAYER),
        particle_parent(),
    ])


# --- the editor screen

SHAPES = [("Portrait", "P", 9 / 16, "portrait"), ("Square", "S", 1.0, "square"),
          ("Landscape", "L", 16 / 9, "landscape")]


def spinner(name="Spinner", size=96, pos=(0, 0)):
    return node(name, [rect(pos=pos, size=(size, size)), image(ACCENT, "spinner"),
                       {"type": "LoadingSpinner", "fields": {"degreesPerSecond": -300}}])


def preview_area():
    shapes = []
    for title, letter, aspect, key in SHAPES:
        cover = node("Loading " + letter, [fill(), image("#121218C0", raycast=True)],
                     [spinner(), node("Caption", [rect(pos=(0, -96), size=(600, 48)),
                                                  text("Loading…", 28, SECONDARY)])], active=False)
        shadow = node("Shadow", [fill((-40, -40), (40, 40)), image("#00000099", "shadow_" + key)])
        shapes.append(node(title + " Preview", [
            rect(size=(600, 1000)),
            {"type": "RawImage", "fields": {"texture": UI + "preview_" + key + ".json", "color": "#FFFFFF",
                                             "raycastTarget": False}},
            {"type": "PreviewFitter", "fields": {"aspectRatio": aspect}},
        ], [shadow, cover], active=(letter == "P")))
    replay = node("Replay", [fill(), image("#12121899", raycast=True)], [
        button("Replay Button", rect(size=(200, 200)), "replay_disc", ACCENT,
               calls=[call("Projector", "Projector", "PlayFadeInOut"),
                      call("SlideShow", "TransitionManagerOptimized", "StartAnimation")],
               children=[icon("Icon", "icon_replay", 96, "#FFFFFF")]),
        node("Caption", [rect(pos=(0, -150), size=(600, 48)), text("Play again", 30, TEXT)]),
    ], active=False)
    return node("Preview Area", [fill((48, MENU + PANEL_HEIGHT + 32), (-48, -(HEADER + 32)))],
                shapes + [replay])


def header():
    return node("Header", [rect((0, 1), (1, 1), (0.5, 1), (0, HEADER), (0, HEADER)), image(PANEL)], [
        node("Hairline", [rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, 2)), image(HAIRLINE)]),
        button("Back", rect((0, 0.5), (0, 0.5), (0, 0.5), (24, 0), (88, 88)), None, "#FFFFFF00",
               calls=[call("UIManager", "UIManager", "ShowExitDialog")],
               children=[icon("Icon", "icon_back", 56)]),
        node("Title", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (640, 72)), text("Particles", 48)]),
        button("Export", rect((1, 0.5), (1, 0.5), (1, 0.5), (-24, 0), (184, 80)), "button_export", ACCENT,
               calls=[call("UIManager", "UIManager", "ShowResolutionDialog")],
               children=[node("Label", [rect(pos=(14, 0), size=(140, 80)), text("Export", 30, "#FFFFFF")]),
                         icon("Icon", "icon_export", 36, "#FFFFFF", pos=(-56, 0))]),
    ])


TOOLS = [  # field, label, icon, operation, panel name
    ("transitionbtn", "Transitions", "icon_transitions", "OpenTransitionPanel", "Transitions Panel"),
    ("particleBtn", "Particles", "icon_particles", "OpenParticlePanel", "Particles Panel"),
    ("musicBtn", "Music", "icon_music", "OnSelectMusic", "Music Panel"),
    ("durationPanelBtn", "Duration", "icon_duration", "OnSelectDuration", "Duration Panel"),
    ("gallaryBtn", "Photos", "icon_gallery", "OpenImagePanel", "Image Panel"),
    ("picArrangBtn", "Arrange", "icon_arrange", "OnPhotoArrangeClick", "Arrange Panel"),
    ("editTextBtn", "Text", "icon_text", "OpenEditTextPanel", "Text Panel"),
]
TOOL_WIDTH = 1080 / 7


def bottom_menu():
    buttons = []
    for i, (field, label, sprite, operation, _) in enumerate(TOOLS):
        x = -540 + TOOL_WIDTH * (i + 0.5)
        # The button is the accent pill behind the icon (shown while selected); the icon is its
        # first child, as the editor expects, and the label sits under the pill.
        buttons.append(node(label + " Button", [
            rect(pos=(x, 28), size=(124, 88)), image(ACCENT + "00", "pill", raycast=True),
            {"type": "Button", "fields": {"onClick": [call("UIManager", "UIManager", operation)]}},
        ], [
            node("Icon", [rect(size=(64, 64)), image("#C4C4C4", sprite)]),
            node("Label", [rect(pos=(0, -76), size=(TOOL_WIDTH, 40)), text(label, 26, SECONDARY)]),
        ]))
    return node("Bottom Menu", [rect((0, 0), (1, 0), (0.5, 0), (0, -MENU), (0, MENU)), image(PANEL)], [
        node("Hairline", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 2)), image(HAIRLINE)]),
        node("Buttons", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (1080, MENU))], buttons),
    ])


def panel(name, children):
    # Folds towards the menu: its pivot is its bottom edge.
    return node(name, [rect((0, 0), (1, 1), (0.5, 0), (0, 0), (0, 0), scale=(1, 0, 1))], [
        # A sheet with round top corners at any width: two corner pieces and the strip between.
        node("Body", [fill((0, 0), (0, -40)), image(PANEL)]),
        node("Top", [rect((0, 1), (1, 1), (0.5, 1), (0, 0), (-80, 40)), image(PANEL)]),
        node("Corner L", [rect((0, 1), (0, 1), (0, 1), (0, 0), (40, 40)), image(PANEL, "corner")]),
        node("Corner R", [rect((1, 1), (1, 1), (0, 1), (0, 0), (40, 40), scale=(-1, 1, 1)),
                          image(PANEL, "corner")]),
        node("Content", [rect((0.5, 0), (0.5, 1), (0.5, 0.5), (0, 0), (1080, 0))], children),
    ], active=False)


def caption(value, pos, size=28, color=SECONDARY, width=984, align="MiddleLeft"):
    return node("Caption", [rect(pos=pos, size=(width, 48)), text(value, size, color, align)])


def thumbnail_button(name, parent, pos, label, sprite, selected=False):
    path = parent + "/" + name
    return node(name, [rect(pos=pos, size=(200, 256)), {"type": "ThemeButtons", "fields": {
        "mainButton": path + "/Thumbnail", "icon": path + "/Thumbnail/Icon",
        "themeName": path + "/Name", "borderImage": path + "/Thumbnail/Border"}},
        {"type": "Toggle"}], [
        node("Thumbnail", [rect(pos=(0, 28), size=(200, 200)), image(RAISED, "thumbnail_mask", raycast=True),
                           {"type": "Button", "fields": {"onClick": []}}], [
            node("Icon", [rect(size=(88, 88)), image(TEXT, sprite)]),
            node("Border", [fill(), image(ACCENT if selected else "#FFFFFF00", "thumbnail_border")]),
        ]),
        node("Name", [rect(pos=(0, -104), size=(200, 40)), text(label, 26, TEXT)]),
    ])


def slider(name, parent, pos, minimum, maximum, value, on_change=None, width=640):
    path = parent + "/" + name
    handle = path + "/Track/Handle Area/Handle"
    fields = {"fillRect": path + "/Track/Fill Area/Fill", "handleRect": handle, "minValue": minimum,
              "maxValue": maximum, "value": value}
    if on_change:
        fields["onValueChanged"] = on_change
    return node(name, [rect(pos=pos, size=(width, 88)), {"type": "Slider", "fields": fields}], [
        node("Track", [rect(size=(width, 16)), image(RAISED, "track", raycast=True)], [
            node("Fill Area", [fill()], [node("Fill", [rect((0, 0), (0, 1), (0.5, 0.5), (0, 0), (0, 0)),
                                                       image(ACCENT, "track")])]),
            node("Handle Area", [fill()], [node("Handle", [rect((0, 0.5), (0, 0.5), (0.5, 0.5), (0, 0), (48, 48)),
                                                           image("#FFFFFF", "circle")])]),
        ]),
    ])


def chip(name, pos, label, width=144):
    """A small switch: a state dot (its picture shows on or off) and a label."""
    return node(name, [rect(pos=pos, size=(width, 64)), image(RAISED, "button_export", raycast=True),
                       {"type": "Button", "fields": {"onClick": []}}], [
        node("State", [rect(pos=(32 - width // 2, 0), size=(28, 28)), image(ACCENT, "ring")]),
        node("Label", [rect(pos=(18, 0), size=(width - 54, 48)),
                       text(label, 24, TEXT, "MiddleLeft")]),
    ])


def option(name, pos, label, sprite, note=None):
    kids = [icon("Icon", sprite, 56, ACCENT, pos=(-320, 0)),
            node("Label", [rect(pos=(40, 0 if not note else 14), size=(560, 48)), text(label, 32, TEXT, "MiddleLeft")])]
    if note:
        kids.append(node("Note", [rect(pos=(40, -24), size=(560, 36)), text(note, 24, SECONDARY, "MiddleLeft")]))
    return node(name, [rect(pos=pos, size=(760, 112)), image(RAISED, "option", raycast=True),
                       {"type": "Button", "fields": {"onClick": []}}], kids)


def panels():
    transitions = panel("Transitions Panel", [
        caption("Transitions", (0, 140)),
        chip("Motion Chip", (248, 140), "Motion"),
        chip("Beat Chip", (408, 140), "Beat"),
        chip("Cut Chip", (48, 140), "Cut to beat", width=208),
        node("Row", [rect(pos=(0, -20), size=(984, 256)), {"type": "ButtonRowLayout", "fields": {"spacing": 20}}], [
            thumbnail_button("Random", CONTENT + "Transitions Panel/Content/Row", (-392, 0), "Random",
                             "icon_shuffle"),
        ]),
    ])
    particles = panel("Particles Panel", [
        caption("Effects", (0, 150)),
        node("Row", [rect(pos=(0, 40), size=(984, 120)), {"type": "ButtonRowLayout", "fields": {"spacing": 14}}], []),
        caption("Beat strength", (-250, -60), width=480),
        slider("Beat Slider", CONTENT + "Particles Panel/Content", (150, -60), 0, 1, 0.5, width=560),
        caption("Particle amount", (-250, -150), width=480),
        slider("Simulation Slider", CONTENT + "Particles Panel/Content", (150, -150), 0, 2, 1,
               width=560),
    ])
    music = panel("Music Panel", [
        caption("Music", (0, 150)),
        option("Choose Song", (0, 40), "Choose a song", "icon_music", "From your music library"),
        option("Default Song", (0, -96), "Use the default song", "icon_replay", "Pulse of the preview"),
    ])
    duration = panel("Duration Panel", [
        caption("Total length of the video", (0, 150)),
        node("Current", [rect(pos=(0, 50), size=(400, 128)), text("0", 72, TEXT)]),
        node("Unit", [rect(pos=(150, 44), size=(120, 48)), text("sec", 28, SECONDARY, "MiddleLeft")]),
        slider("Duration Slider", CONTENT + "Duration Panel/Content", (0, -60), 2, 120, 10, width=800),
        node("Minimum", [rect(pos=(-400, -120), size=(200, 40)), text("2s", 26, SECONDARY, "MiddleLeft")]),
        node("Maximum", [rect(pos=(400, -120), size=(200, 40)), text("120s", 26, SECONDARY, "MiddleRight")]),
    ])
    images = panel("Image Panel", [
        caption("Photos", (0, 150)),
        option("Add Photos", (0, 40), "Add photos", "icon_gallery", "Pick more photos from your gallery"),
    ])
    arrange = panel("Arrange Panel", [
        caption("Arrange", (0, 150)),
        option("Arrange Photos", (0, 40), "Arrange photos", "icon_arrange", "Change the order of your photos"),
    ])
    text_panel = panel("Text Panel", [
        caption("Text", (0, 150)),
        option("Edit Text", (0, 40), "Edit the text", "icon_text", "Write your own title over the video"),
    ])
    return node("Panels", [rect((0, 0), (1, 0), (0.5, 0), (0, MENU), (0, PANEL_HEIGHT))],
                [transitions, particles, music, duration, images, arrange, text_panel])


def card(name, sprite, size, title, body, buttons, extra=()):
    w, h = size
    kids = [node("Title", [rect(pos=(0, h / 2 - 88), size=(w - 96, 64)), text(title, 44, TEXT)]),
            node("Body", [rect(pos=(0, h / 2 - 168), size=(w - 128, 88)), text(body, 30, SECONDARY)])]
    kids += list(extra) + list(buttons)
    return node(name, [rect(size=size), image(PANEL, sprite, raycast=True)], kids)


def popup(name, card_node, dismiss):
    path = "Editor Canvas/" + name
    dialog = node("Dialog", [fill(), {"type": "CanvasGroup", "fields": {"alpha": 0}}], [card_node])
    return node(name, [fill(), image("#00000000", raycast=True), {"type": "PopUpDetails", "fields": {
        "popUpPanel": path + "/Dialog/Card", "mainDialog": path + "/Dialog",
        "backGround": path, "dismissButton": path + "/Dialog/Card/" + dismiss}}], [dialog], active=False)


def primary(name, pos, label, calls=()):
    return button(name, rect(pos=pos, size=(360, 104)), "button_primary", ACCENT, label, "#FFFFFF", calls=calls)


def secondary(name, pos, label, calls=()):
    return button(name, rect(pos=pos, size=(360, 104)), "button_outline", "#FFFFFF52", label, TEXT, calls=calls)


def resolution_toggle(name, pos, label, note, field):
    options = "Editor Canvas/Resolution Dialog/Dialog/Card/Options"
    path = options + "/" + name
    return node(name, [rect(pos=pos, size=(760, 112)), image(RAISED, "option", raycast=True),
                       {"type": "Toggle", "fields": {"isOn": name == "FHD", "group": options,
                                                     "graphic": path + "/Ring/Dot"}}], [
        node("Ring", [rect(pos=(-320, 0), size=(48, 48)), image(ACCENT, "ring")], [
            node("Dot", [rect(size=(24, 24)), image(ACCENT, "circle")])]),
        node("Label", [rect(pos=(40, 14), size=(560, 48)), text(label, 32, TEXT, "MiddleLeft")]),
        node("Note", [rect(pos=(40, -24), size=(560, 36)), text(note, 24, SECONDARY, "MiddleLeft")]),
    ])


def popups():
    exit_card = card("Card", "card_dialog", (880, 440), "Leave the editor?",
                     "Your video is not saved until you export it.", [
                         secondary("Stay", (-204, -120), "Stay", [call("UIManager", "UIManager", "DismissExitDialog")]),
                         primary("Leave", (204, -120), "Leave"),
                     ])
    exit_dialog = popup("Exit Dialog", exit_card, "Stay")
    options = node("Options", [rect(pos=(0, 40), size=(760, 400)), {"type": "ToggleGroup"}], [
        resolution_toggle("SD", (0, 136), "SD  360p", "Smallest file, quick to share", "sdToggle"),
        resolution_toggle("HD", (0, 0), "HD  480p", "Sharp on phones", "hdToggle"),
        resolution_toggle("FHD", (0, -136), "Full HD  720p", "Best quality", "fhdToggle"),
    ])
    resolution_card = card("Card", "card_resolution", (880, 900), "Export video",
                           "Choose the resolution of your video.", [
                               secondary("Cancel", (-204, -336), "Cancel",
                                         [call("UIManager", "UIManager", "HideResolutionDialog")]),
                               primary("Export", (204, -336), "Export",
                                       [call("UIManager", "EditorExport", "Export")]),
                           ], [options])
    resolution = popup("Resolution Dialog", resolution_card, "Cancel")
    no_text = node("No Edit Text", [fill(), image("#00000099", raycast=True)], [
        card("Card", "card_dialog", (880, 440), "No editable text",
             "This effect has no text to change. Pick another effect to add your words.", [
                 primary("OK", (0, -120), "OK", [call("UIManager", "UIManager", "DismissNoTextDialog")]),
             ]),
    ], active=False)
    return [exit_dialog, resolution, no_text]


def overlays():
    first_run = node("First Run", [fill(), image(BACKGROUND, raycast=True)], [
        spinner(pos=(0, 80)),
        node("Title", [rect(pos=(0, -40), size=(900, 64)), text("Getting your photos ready", 40, TEXT)]),
        node("Caption", [rect(pos=(0, -104), size=(900, 48)), text("This takes a moment", 28, SECONDARY)]),
    ])
    progress = node("Photo Progress", [fill(), image("#121218E6", raycast=True)], [
        node("Card", [rect(size=(880, 440)), image(PANEL, "card_dialog")], [
            node("Title", [rect(pos=(0, 120), size=(800, 64)), text("Loading photos", 44, TEXT)]),
            node("Counter", [rect(pos=(0, 30), size=(800, 64)), text("0/0", 40, ACCENT)]),
            slider("Progress", "Editor Canvas/Photo Progress/Card", (0, -50), 0, 1, 0, width=720),
            node("Wait", [rect(pos=(0, -130), size=(800, 48)), text("Please wait…", 28, SECONDARY)]),
        ]),
    ], active=False)
    loading = node("Loading", [fill(), image("#000000BF", raycast=True)], [
        spinner(size=120),
    ], active=False)
    return [first_run, progress, loading]


def editor_canvas():
    return node("Editor Canvas", [
        {"type": "RectTransform"},
        {"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
                                      "matchWidthOrHeight": 0}},
        {"type": "CanvasShapeMatch"},
    ], [node("Background", [fill(), image(BACKGROUND)]),
        # Where a banner ad goes, under the header; it draws nothing of its own.
        node("Banner Space", [rect((0, 1), (1, 1), (0.5, 1), (0, -HEADER), (0, 0))]),
        preview_area(), panels(), bottom_menu(), header()]
       + popups() + overlays())


def ui_manager():
    P = "Editor Canvas/"
    panel_paths = {name: P + "Panels/" + name for _, _, _, _, name in TOOLS}
    fields = {
        "pointCheck": P + "Panels", "bannerAd": "N", "interAd": "N", "interAdEditText": "N",
        "firstTimeWaitPanel": P + "First Run", "bannerAdSpace": P + "Banner Space",
        "previewLoadingPanel": P + "Preview Area/Portrait Preview/Loading P",
        "loadingPanel": P + "Loading", "imageCroppingPanel": P + "Photo Progress",
        "imageCroppingSlider": P + "Photo Progress/Card/Progress",
        "currentImageStatus": P + "Photo Progress/Card/Counter",
        "waitText": P + "Photo Progress/Card/Wait",
        "replayPanel": P + "Preview Area/Replay", "replaybtn": P + "Preview Area/Replay/Replay Button",
        "exitDialog": P + "Exit Dialog", "noEditText": P + "No Edit Text",
        "resolutionDialog": P + "Resolution Dialog",
        "sdToggle": P + "Resolution Dialog/Dialog/Card/Options/SD",
        "hdToggle": P + "Resolution Dialog/Dialog/Card/Options/HD",
        "fhdToggle": P + "Resolution Dialog/Dialog/Card/Options/FHD",
        "transitionOnOffSprite": SELECTION_MARKS,
        "transitionPanel": panel_paths["Transitions Panel"],
        "randomTransitionBtn": P + "Panels/Transitions Panel/Content/Row/Random",
        "particleOnOffSprite": SELECTION_MARKS,
        "particlePanel": panel_paths["Particles Panel"],
        "musicPanel": panel_paths["Music Panel"], "imagePanel": panel_paths["Image Panel"],
        "imageArrangePanel": panel_paths["Arrange Panel"], "editTextPanel": panel_paths["Text Panel"],
        "arranagePhotoPanel": panel_paths["Arrange Panel"],
        "headerText": P + "Header/Title",
        "motionOnOffSprite": [UI + "circle.png", UI + "ring.png"],
        "motionButton": CONTENT + "Transitions Panel/Content/Motion Chip/State",
        "_Motion": "Composition/Slides",
        "randomButton": CONTENT + "Transitions Panel/Content/Row/Random",
        "beatButton": CONTENT + "Transitions Panel/Content/Beat Chip/State",
        "randomToggle": P + "Panels/Transitions Panel/Content/Row/Random",
        "beatOnOffSprite": [UI + "circle.png", UI + "ring.png"],
        "durationPanel": panel_paths["Duration Panel"],
        "durationSlider": P + "Panels/Duration Panel/Content/Duration Slider",
        "sliderCurrentDuration": P + "Panels/Duration Panel/Content/Current",
        "minCurrentDuration": P + "Panels/Duration Panel/Content/Minimum",
        "sliderBeat": P + "Panels/Particles Panel/Content/Beat Slider",
        "sliderSimulation": P + "Panels/Particles Panel/Content/Simulation Slider",
        "header": P + "Header", "bottomMenu": P + "Bottom Menu",
    }
    for field, label, _, _, _ in TOOLS:
        fields[field] = P + "Bottom Menu/Buttons/" + label + " Button"
    # The export button's operation sits beside the editor: the background load of the render
    # scene, the ad gate and the activation.
    return node("UIManager", [{"type": "UIManager", "fields": fields}, {"type": "EditorExport"}])


def projector():
    P = "Editor Canvas/Preview Area/"
    fields = {"MainCamera": "Projector Camera"}
    for title, letter, _, key in SHAPES:
        fields["PreviewProjector_" + title] = P + title + " Preview"
        fields["_myRenderTexture_" + title] = UI + "preview_" + key + ".json"
        fields["loadingPanel" + letter] = P + title + " Preview/Loading " + letter
    return node("Projector", [{"type": "Projector", "fields": fields}])


# --- music, photos and the particle object: the editor's music player with its default song,
# the photo loader, the loudness scale calibrated in docs/beat-calibration.md, and the parent
# the live particle object is made under (drawn with the composition).

DEFAULT_SONG = "sample/songs/speeditup.ogg"
SPECTRUM_MULTIPLIER = 35


def media():
    return [
        node("AudioManager", [{"type": "AudioManager", "fields": {"audioClip": DEFAULT_SONG,
                                                                  "audioSourceAndroid": "Music"}}]),
        node("ImageController", [{"type": "ImageController"}]),
    ]


# the catalogues: the intake of the user data, the two button rows and their built-in entries
# (content/catalogue, in id order), the stored flags and the off-device sample feed.

def catalogue_entries(folder):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    entries = []
    for name in os.listdir(os.path.join(root, "catalogue", folder)):
        with open(os.path.join(root, "catalogue", folder, name)) as entry:
            entries.append((json.load(entry)["fields"]["id"], "catalogue/%s/%s" % (folder, name)))
    return [path for _, path in sorted(entries)]


def catalogue():
    return [
        node("ButtonGenerator", [{"type": "ButtonGenerator", "fields": {
            "parentOfTransition": "Composition/Slides",
            "transitionBtn": "templates/catalogue/transition_button.json",
            "transitionBtnParent": CONTENT + "Transitions Panel/Content/Row",
            "parentOfParticle": "Composition/Particle Parent",
            "particleBtn": "templates/catalogue/particle_button.json",
            "particleMoreBtn": "templates/catalogue/more_button.json",
            "particleBtnParent": CONTENT + "Particles Panel/Content/Row"}}]),
        node("TransactionManager", [{"type": "TransactionManager",
                                     "fields": {"transcations": catalogue_entries("transitions")}}]),
        node("ParticleManager", [{"type": "ParticleManager",
                                  "fields": {"particles": catalogue_entries("particles")}}]),
        node("PlayerPrefsHelper", [{"type": "PlayerPrefsHelper"}]),
        node("StaticJsonFileLoader", [{"type": "StaticJsonFileLoader", "fields": {"shoudlClearPrefs": False}}]),
    ]


SELECTION_MARKS = ["textures/catalogue/selected_border.png", "textures/catalogue/unselected_border.png"]


def particle_parent():
    return node("Particle Parent", [fill()], layer=COMPOSITION_LAYER)


# --- the editor's controls: bindings, widgets and the components they drive. Kept together and
# applied to the finished tree, so that the layout above stays as it is.

def find(roots, path):
    """The node at a "/"-separated path of names from a root."""
    names = path.split("/")
    nodes = roots
    for name in names:
        found = [n for n in nodes if n["name"] == name]
        if not found:
            raise KeyError(path)
        current = found[0]
        nodes = current.get("children", [])
    return current


def component(n, kind):
    return next(c for c in n["components"] if c["type"] == kind)


def fields_of(n, kind):
    return component(n, kind).setdefault("fields", {})


def on_click(n, *calls):
    fields_of(n, "Button")["onClick"] = list(calls)


def ui(operation, argument=None):
    return call("UIManager", "UIManager", operation, argument)


PLAYBACK = 64  # the playback bar under the preview


def playback_bar():
    path = "Editor Canvas/Playback Bar"
    bar = slider("Progress", path, (-12, 0), 0, 1, 0, width=760)
    fields_of(bar, "Slider")["interactable"] = False
    # The play control shows pause bars while the preview plays and the triangle otherwise.
    play_icon = icon("Icon", "icon_play", 32, TEXT)
    play_icon["components"].append({"type": "PlayPauseIcon", "fields": {
        "playbackBar": path, "playSprite": UI + "icon_play.png", "pauseSprite": UI + "icon_pause.png"}})
    return node("Playback Bar", [rect((0, 0), (1, 0), (0.5, 0), (0, MENU + PANEL_HEIGHT + 8), (-96, PLAYBACK)),
                                 {"type": "UIVideoDuration", "fields": {"videoSliderCommon": path + "/Progress",
                                                                        "currentTimeL": path + "/Time"}}], [
        button("Play", rect((0, 0.5), (0, 0.5), (0, 0.5), (0, 0), (64, 64)), "circle", RAISED,
               calls=[ui("Play_Press")], children=[play_icon]),
        bar,
        node("Time", [rect((1, 0.5), (1, 0.5), (1, 0.5), (0, 0), (96, 48)), text("00:00", 26, SECONDARY, "MiddleRight")]),
    ])


def bind_controls(roots):
    composition_motion(find(roots, "Composition/Slides"))
    canvas = find(roots, "Editor Canvas")
    kids = canvas["children"]
    # The playback bar takes the bottom of the preview's space.
    area = find(roots, "Editor Canvas/Preview Area")
    area["components"][0] = fill((48, MENU + PANEL_HEIGHT + 32 + PLAYBACK), (-48, -(HEADER + 32)))
    kids.insert(kids.index(area) + 1, playback_bar())
    # A tap on the preview pauses and resumes it; the replay overlay's button replays.
    area["children"].insert(len(SHAPES), node("Tap Area", [fill(), image("#FFFFFF00", raycast=True),
                                                          {"type": "Button", "fields": {"onClick": [ui("Play_Press")]}}]))
    on_click(find(roots, "Editor Canvas/Preview Area/Replay/Replay Button"), ui("Play_Press"))

    content = CONTENT + "Transitions Panel/Content/"
    motion = find(roots, content + "Motion Chip")
    motion["components"].append({"type": "DoubleClick"})
    motion["children"].append(node("Hint", [rect(pos=(0, -52), size=(200, 32)), text("double tap", 20, SECONDARY)]))
    on_click(find(roots, content + "Beat Chip"), ui("HandleBeat"))
    random = find(roots, content + "Row/Random")
    fields_of(random, "Toggle")["onValueChanged"] = [ui("OnChangeRandomToggle")]
    on_click(find(roots, content + "Row/Random/Thumbnail"), ui("OnClickRandomButton"))
    # "Cut to beat" is kept by an object of its own, always active, so that the host reaches it
    # by its name whether the panel is open or not; the chip shows and flips it.
    on_click(find(roots, content + "Cut Chip"), call("CutToBeat", "CutToBeatSwitch", "Toggle"))

    content = CONTENT + "Particles Panel/Content/"
    # The beat threshold and the particles' speed on a beat, around what the built-in effects use.
    beat = fields_of(find(roots, content + "Beat Slider"), "Slider")
    beat.update({"minValue": 2, "maxValue": 20, "value": 10, "onValueChanged": [ui("ApplyBeatSettingForParticles")]})
    simulation = fields_of(find(roots, content + "Simulation Slider"), "Slider")
    simulation.update({"minValue": 0, "maxValue": 4, "value": 2, "onValueChanged": [ui("SimulationController")]})

    duration = find(roots, CONTENT + "Duration Panel/Content/Duration Slider")
    fields_of(duration, "Slider")["onValueChanged"] = [ui("OnDurationChange")]
    duration["components"].append({"type": "SliderDrag"})

    on_click(find(roots, CONTENT + "Music Panel/Content/Choose Song"), ui("OpenMusicAndroidUi"))
    on_click(find(roots, CONTENT + "Music Panel/Content/Default Song"), ui("OnDeleteMusic"))
    find(roots, CONTENT + "Music Panel/Content/Choose Song/Icon")["components"].append({"type": "Rotate"})
    on_click(find(roots, CONTENT + "Image Panel/Content/Add Photos"), ui("OnSelectImage"))
    on_click(find(roots, CONTENT + "Arrange Panel/Content/Arrange Photos"), ui("OpenPicArrangeActivity"))
    on_click(find(roots, CONTENT + "Text Panel/Content/Edit Text"), ui("OnEditTextClick"))

    on_click(find(roots, "Editor Canvas/Exit Dialog/Dialog/Card/Leave"), ui("OnGoToHomeScreen"), ui("GoToHomeScreen"))
    options = "Editor Canvas/Resolution Dialog/Dialog/Card/Options/"
    for name in ("SD", "HD", "FHD"):
        fields_of(find(roots, options + name), "Toggle")["onValueChanged"] = [ui("SelectResolution")]
    card = find(roots, "Editor Canvas/Resolution Dialog/Dialog/Card")
    card["children"].append(button("Remove Watermark", rect(pos=(0, -210), size=(420, 64)), None, "#FFFFFF00",
                                   "Remove watermark", SECONDARY, 26, calls=[ui("RemoveWatermark")]))
    # Each preview shape shows the watermark the export records (over the picture, under the
    # loading cover); the watermark manager shows or hides all three, and the button above
    # removes them for the export.
    area_width = 1080 - 2 * 48
    area_height = 1920 - (MENU + PANEL_HEIGHT + 32 + PLAYBACK) - (HEADER + 32)
    marks = {}
    for title, letter, aspect, key in SHAPES:
        shape = find(roots, "Editor Canvas/Preview Area/" + title + " Preview")
        shown_width = min(area_width, area_height * aspect)
        shape["children"].insert(1, preview_watermark(key, shown_width))
        marks[key] = "Editor Canvas/Preview Area/" + title + " Preview/Watermark"
    roots.insert(next(i for i, n in enumerate(roots) if n["name"] == "UIManager"),
                 node("WatermarkManager", [{"type": "WatermarkManager", "fields": {
                     "portaitWaterMark": marks["portrait"], "squareWaterMark": marks["square"],
                     "landscapeWaterMark": marks["landscape"]}}]))

    # The music source starts with the default song, so a preview before any choice has sound.
    fields_of(find(roots, "Music"), "AudioSource")["clip"] = "sample/songs/speeditup.ogg"
    # The components the controls drive, on the objects the host addresses by name.
    index = next(i for i, n in enumerate(roots) if n["name"] == "UIManager")
    for name, fields in (("AudioManager", {"audioClip": "sample/songs/speeditup.ogg", "audioSourceAndroid": "Music"}),
                         ("ImageController", None), ("PlayerPrefsHelper", None)):
        if not any(n["name"] == name for n in roots):
            c = {"type": name}
            if fields:
                c["fields"] = fields
            roots.insert(index, node(name, [c]))


def scene():
    roots = [
        node("Logger", [{"type": "LoggerHelper", "fields": {"appManager": "settings/app_manager.json",
                                                            "reporter": "templates/log_viewer.json"}}]),
        node("ExportController", [{"type": "ExportController"}]),
        node("Main Camera", [
            {"type": "Transform", "fields": {"localPosition": [0, 0, -10]}},
            {"type": "Camera", "fields": {"backgroundColor": BACKGROUND, "cullingMask": 1}},
        ]),
        node("Music", [{"type": "AudioSource", "fields": {"clip": DEFAULT_SONG, "playOnAwake": False, "loop": True}}]),
        node("AudioSpectrum", [{"type": "AudioSpectrum", "fields": {"specturmMultipler": SPECTRUM_MULTIPLIER}}]),
    ] + media() + catalogue() + composition() + [
        node("SlideShow", [
            {"type": "TransitionManagerOptimized", "fields": {
                "firstImgPrefab": "templates/transitions/first_slide.json",
                "repeatTranstionPrefab": "templates/transitions/zoom_punch.json",
                "placeToInstiante": "Composition/Slides", "sceneAudioSource": "Music"}},
            {"type": "TransitionPreviewManager", "fields": {"placeToInstiante": "Composition/Preview Reel"}},
        ]),
        editor_canvas(),
        projector(),
        ui_manager(),
        node("CutToBeat", [{"type": "CutToBeatSwitch", "fields": {
            "state": CONTENT + "Transitions Panel/Content/Cut Chip/State",
            "onOffSprite": [UI + "circle.png", UI + "ring.png"]}}]),
    ]
    bind_controls(roots)
    return {"kind": "scene", "roots": roots}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "scenes", "MainMenu.json")
    with open(path, "w") as out:
        json.dump(scene(), out, indent=1, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
