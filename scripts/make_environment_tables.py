#!/usr/bin/env python3
"""Builds the offline place-naming tables of the environment feature.

    scripts/make_environment_tables.py NODE_MODULES [OUT_DIR]

NODE_MODULES is a scratch folder (outside the repository) where these npm data packages were
installed:  npm install world-atlas@2.0.2 cldr-localenames-full@48.2.0 cldr-dates-full@48.2.0
OUT_DIR defaults to assets/dashboard.

Sources:
- country outlines: Natural Earth 1:50m admin-0 countries (public domain), as TopoJSON in the
  npm package world-atlas;
- country numeric codes to two-letter codes: Debian's iso-codes (/usr/share/iso-codes/json);
- places: the zone table of Debian's tzdata (/usr/share/zoneinfo/zone.tab, public domain), one
  place per time zone with its coordinates;
- country and city names in the UI languages: CLDR territory names (cldr-localenames-full) and
  exemplar cities (cldr-dates-full).

Output shapes (what the app's reader expects):
- countries.json: [{"n": {key: name}, "p": [[[west, south, east, north], [outer, hole...]]]}],
  points [longitude, latitude];
- nearby-places.json.gz: gzip of {english country: [code, [[lat, lon, zone, {key: name}]]]}.
Names equal to the English one are left out (readers fall back to "en").
"""
import gzip
import json
import os
import sys

# UI language key -> CLDR locale.
LANGUAGES = {
    "en": "en", "ar": "ar", "arz": "ar-EG", "bn": "bn", "de": "de", "es": "es", "fr": "fr", "hi": "hi",
    "id": "id", "ja": "ja", "pcm": "pcm", "pt": "pt", "ru": "ru", "ur": "ur", "zh": "zh", "zh-Hant": "zh-Hant",
}
# Outlines without an ISO numeric code in the atlas.
EXTRA_CODES = {"Kosovo": "XK"}
DIGITS = 3  # about 100 m; the outlines are coarser than that


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def territory_names(modules):
    names = {}
    for key, locale in LANGUAGES.items():
        path = os.path.join(modules, "cldr-localenames-full", "main", locale, "territories.json")
        names[key] = load(path)["main"][locale]["localeDisplayNames"]["territories"]
    return names


def exemplar_cities(modules):
    cities = {}
    for key, locale in LANGUAGES.items():
        path = os.path.join(modules, "cldr-dates-full", "main", locale, "timeZoneNames.json")
        zones = load(path)["main"][locale]["dates"]["timeZoneNames"].get("zone", {})
        found = {}

        def walk(node, prefix):
            for name, value in node.items():
                if not isinstance(value, dict):
                    continue
                if "exemplarCity" in value:
                    found[prefix + name] = value["exemplarCity"]
                else:
                    walk(value, prefix + name + "/")

        walk(zones, "")
        cities[key] = found
    return cities


def localized(names_by_key, code, english):
    out = {"en": english}
    for key, names in names_by_key.items():
        name = names.get(code)
        if key != "en" and name and name != english:
            out[key] = name
    return out


def decode_arcs(topology):
    scale = topology["transform"]["scale"]
    translate = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def ring_points(arcs, indices):
    points = []
    for index in indices:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        points.extend(arc if not points else arc[1:])
    rounded = []
    for lon, lat in points:
        point = [round(lon, DIGITS), round(lat, DIGITS)]
        if not rounded or rounded[-1] != point:
            rounded.append(point)
    if len(rounded) > 1 and rounded[0] == rounded[-1]:
        rounded.pop()
    return rounded


def polygons_of(geometry, arcs):
    if geometry.get("type") == "Polygon":
        shapes = [geometry["arcs"]]
    elif geometry.get("type") == "MultiPolygon":
        shapes = geometry["arcs"]
    else:
        return []
    polygons = []
    for shape in shapes:
        rings = [ring_points(arcs, ring) for ring in shape]
        rings = [ring for ring in rings if len(ring) >= 3]
        if not rings:
            continue
        lons = [p[0] for p in rings[0]]
        lats = [p[1] for p in rings[0]]
        polygons.append([[min(lons), min(lats), max(lons), max(lats)], rings])
    return polygons


def parse_coordinate(text, degree_digits):
    sign = -1 if text[0] == "-" else 1
    digits = text[1:]
    degrees = int(digits[:degree_digits])
    minutes = int(digits[degree_digits:degree_digits + 2])
    seconds = int(digits[degree_digits + 2:] or 0)
    return sign * (degrees + minutes / 60 + seconds / 3600)


def parse_zone_coordinates(text):
    split = max(text.rfind("+"), text.rfind("-"))
    return parse_coordinate(text[:split], 2), parse_coordinate(text[split:], 3)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    modules = sys.argv[1]
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "assets", "dashboard")
    os.makedirs(out_dir, exist_ok=True)

    territories = territory_names(modules)
    numeric = {entry["numeric"]: entry["alpha_2"] for entry in load("/usr/share/iso-codes/json/iso_3166-1.json")["3166-1"]}

    topology = load(os.path.join(modules, "world-atlas", "countries-50m.json"))
    arcs = decode_arcs(topology)
    countries = []
    for geometry in topology["objects"]["countries"]["geometries"]:
        atlas_name = geometry.get("properties", {}).get("name", "")
        code = numeric.get(str(geometry.get("id", ""))) or EXTRA_CODES.get(atlas_name)
        english = territories["en"].get(code, atlas_name) if code else atlas_name
        polygons = polygons_of(geometry, arcs)
        if not english or not polygons:
            continue
        names = localized(territories, code, english) if code else {"en": english}
        countries.append({"n": names, "p": polygons})

    cities = exemplar_cities(modules)
    groups = {}
    with open("/usr/share/zoneinfo/zone.tab", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            code, coordinates, zone = fields[0], fields[1], fields[2]
            latitude, longitude = parse_zone_coordinates(coordinates)
            english_city = cities["en"].get(zone) or zone.rsplit("/", 1)[-1].replace("_", " ")
            names = {"en": english_city}
            for key, found in cities.items():
                name = found.get(zone)
                if key != "en" and name and name != english_city:
                    names[key] = name
            country = territories["en"].get(code, code)
            group = groups.setdefault(country, [code, []])
            group[1].append([round(latitude, 4), round(longitude, 4), zone, names])

    with open(os.path.join(out_dir, "countries.json"), "w", encoding="utf-8") as f:
        json.dump(countries, f, ensure_ascii=False, separators=(",", ":"))
    payload = json.dumps(groups, ensure_ascii=False, separators=(",", ":"), sort_keys=True).encode("utf-8")
    with open(os.path.join(out_dir, "nearby-places.json.gz"), "wb") as f:
        f.write(gzip.compress(payload, compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
