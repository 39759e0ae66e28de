#!/usr/bin/env python3
"""Writes resources/fonts/web-font-index.tsv from the family list of the npm package
google-font-metadata (data/api-response.json): one line per family,
"family<TAB>category<TAB>weights", weights ascending and comma-separated (upright faces; italic ones for
italic-only families).

  npm pack google-font-metadata && tar xzf google-font-metadata-*.tgz
  scripts/make-web-font-index.py package/data/api-response.json > resources/fonts/web-font-index.tsv
"""
import json
import sys

CATEGORIES = {
    "sans-serif": "Sans Serif",
    "serif": "Serif",
    "display": "Display",
    "handwriting": "Handwriting",
    "monospace": "Monospace",
}


def weights(variants):
    found = set()
    for v in variants:
        if v == "regular":
            found.add(400)
        elif v.isdigit():
            found.add(int(v))
    if not found:  # italic-only families
        for v in variants:
            w = v[: -len("italic")] or "400"
            if w.isdigit():
                found.add(int(w))
    return ",".join(str(w) for w in sorted(found))


def main():
    families = json.load(open(sys.argv[1], encoding="utf-8"))
    out = sys.stdout
    out.write("# family\tcategory\tweights (from google-font-metadata data/api-response.json)\n")
    for f in sorted(families, key=lambda f: f["family"]):
        category = CATEGORIES.get(f.get("category"))
        if not category or "\t" in f["family"] or "\n" in f["family"]:
            continue
        out.write(f"{f['family']}\t{category}\t{weights(f.get('variants', []))}\n")


if __name__ == "__main__":
    main()
