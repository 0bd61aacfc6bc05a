#!/usr/bin/env python3
"""Renders the catalogue thumbnails of the built-in particle objects with
`pulsereel particle-thumbnail`.

Each thumbnail is the particle object itself, with its own title, over a sample photo that
suits its colours, on a square canvas, two seconds after it is placed (the particles have
spread and the fit-in has run out). 400x400: the catalogue buttons are 200 units wide, drawn
at 2x. Written to content/textures/particles/thumbnails/NAME.png.

    scripts/tools/particle_thumbnails.py --pulsereel build/player/pulsereel [NAME ...]
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PHOTOS = "content/sample/photos/"

# name: (the photo under it, seconds after it is placed)
THUMBNAILS = {
    "snowfall": ("storm.jpg", 2.0),
    "confetti_party": ("fresh_flower.jpg", 2.0),
    "golden_bokeh": ("two_wings.jpg", 2.0),
    "sweet_hearts": ("garden.jpg", 2.0),
    "starlight": ("storm.jpg", 2.0),
    "bubble_pop": ("rain_drops.jpg", 2.0),
    "light_leaks": ("aqua.jpg", 2.0),
    "rising_embers": ("storm.jpg", 2.5),
    "falling_petals": ("rain_drops.jpg", 2.0),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pulsereel", required=True, help="the pulsereel executable")
    parser.add_argument("names", nargs="*", help="particle objects to render (all when left out)")
    args = parser.parse_args()
    names = args.names or list(THUMBNAILS)
    out = os.path.join(ROOT, "content", "textures", "particles", "thumbnails")
    os.makedirs(out, exist_ok=True)
    for name in names:
        if name not in THUMBNAILS:
            sys.exit("no thumbnail for %r (known: %s)" % (name, ", ".join(THUMBNAILS)))
        photo, at = THUMBNAILS[name]
        command = [os.path.abspath(args.pulsereel), "particle-thumbnail",
                   "templates/particles/%s.json" % name, PHOTOS + photo,
                   "content/textures/particles/thumbnails/%s.png" % name,
                   "--shape", "S", "--size", "400x400", "--at", str(at), "--content", "content"]
        subprocess.run(command, cwd=ROOT, check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
