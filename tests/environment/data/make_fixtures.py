#!/usr/bin/env python3
"""Writes the small naming tables the environment tests read (run from this folder)."""
import gzip
import json
import math

R = 6378137.0


def north(lat, metres):
    """The latitude `metres` north of `lat` on the naming sphere."""
    return lat + math.degrees(metres / R)


countries = [
    # A box with a hole; the hole's centre belongs to the next country.
    {"n": {"en": "Boxland", "de": "Kastenland"},
     "p": [[[0, 0, 10, 10], [[[0, 0], [10, 0], [10, 10], [0, 10]], [[4, 4], [6, 4], [6, 6], [4, 6]]]]]},
    {"n": {"en": "Holeland"},
     "p": [[[4.5, 4.5, 5.5, 5.5], [[[4.5, 4.5], [5.5, 4.5], [5.5, 5.5], [4.5, 5.5]]]]]},
    # The outline reaches west of its box: only the box decides at the edge.
    {"n": {"en": "Edgeland"},
     "p": [[[20, 0, 30, 10], [[[19, 0], [30, 0], [30, 10], [19, 10]]]]]},
]

places = {
    "Boxland": ["BX", [
        [north(2, 24900), 2, "Europe/Berlin", {"en": "Alpha", "de": "Alfa"}],
        [north(8, -25000.001), 8, "Europe/Paris", {"en": "Beta"}],
    ]],
    "Nowhere": ["NW", [
        [north(50, 11900), 50, "Asia/Tokyo", {"en": "Gamma"}],
        [north(60, 12100), 60, None, {"en": "Delta"}],
    ]],
}

with open("countries.json", "w", encoding="utf-8") as f:
    json.dump(countries, f, ensure_ascii=False)
with open("nearby-places.json.gz", "wb") as f:
    f.write(gzip.compress(json.dumps(places, ensure_ascii=False).encode("utf-8"), mtime=0))
