#!/usr/bin/env python3
"""Renders the catalogue thumbnails of the built-in transitions with `pulsereel thumbnail`.

Each thumbnail is the template itself, playing with the sample photo over a first slide of the
second sample photo, on a square canvas, at the moment that shows its idea best (mid-motion
for most, on a beat for the ones whose idea is the beat). 400x400: the catalogue buttons are
200 units wide, drawn at 2x.

    scripts/tools/transition_thumbnails.py --pulsereel build/player/pulsereel [NAME ...]
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PHOTO = "content/sample/photos/dune.jpg"
UNDER = "content/sample/photos/ladybird.jpg"

# name: (seconds after the slide is placed, kick times or [])
MOMENTS = {
    "zoom_punch": (0.3, []),
    "ghost_slide": (0.33, []),
    "split_strips": (0.37, []),
    "radial_reveal": (0.4, []),
    "blinds": (0.33, []),
    "framed_print": (0.9, []),
    "grey_flash": (1.3, [1.2]),
    "mirrored_grid": (1.0, []),
    "gradient_sweep": (0.37, []),
    "shake": (0.29, []),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pulsereel", required=True, help="the pulsereel executable")
    parser.add_argument("names", nargs="*", help="transitions to render (all when left out)")
    args = parser.parse_args()
    names = args.names or list(MOMENTS)
    for name in names:
        if name not in MOMENTS:
            sys.exit("no thumbnail moment for %r (known: %s)" % (name, ", ".join(MOMENTS)))
        at, beats = MOMENTS[name]
        command = [os.path.abspath(args.pulsereel), "thumbnail",
                   "templates/transitions/%s.json" % name, PHOTO,
                   "content/textures/transitions/thumbnails/%s.png" % name,
                   "--at", str(at), "--under", UNDER, "--canvas", "1080x1080",
                   "--size", "400x400", "--content", "content"]
        for beat in beats:
            command += ["--beat", str(beat)]
        os.makedirs(os.path.join(ROOT, "content", "textures", "transitions", "thumbnails"),
                    exist_ok=True)
        subprocess.run(command, cwd=ROOT, check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
