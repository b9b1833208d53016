#!/usr/bin/env python3
"""The WCAG contrast of every text and its background on the screens, from the colours the QML
gives them (a text drawn with opacity is first laid over its background). Text needs 4.5:1;
marks that are no text (icons, focus rings) need 3:1. Exits 1 when a pair falls short.
--markdown prints the table for the README."""

import sys

PAGE = "#111316"      # every page
BAR = "#1B1E23"       # title bars
DIALOG = "#23262B"    # dialogs
BLUE = "#1565C0"      # filled buttons, the raise button, the preview card
DRILL = "#B84D00"     # the raise button in drill mode
WARNING = "#B33F00"   # clock warning, a join that hears nobody
MESSAGE = "#323232"   # the message bar

# (where, text colour, its opacity, background, text or mark)
PAIRS = [
    ("titles and body text", "#FFFFFF", 1.0, PAGE, "text"),
    ("title bar: title", "#FFFFFF", 1.0, BAR, "text"),
    ("title bar: this device's name and place", "#FFFFFF", 0.7, BAR, "text"),
    ("section summaries, second lines, waiting text", "#FFFFFF", 0.6, PAGE, "text"),
    ("device and history second lines", "#FFFFFF", 0.7, PAGE, "text"),
    ("field labels", "#FFFFFF", 0.75, PAGE, "text"),
    ("field hints (the style's hint colour)", "#FFFFFF", 0.5, PAGE, "text"),
    ("field errors", "#EF6F6C", 1.0, PAGE, "text"),
    ("filled buttons: Start, Save, Join, Update, EN/ES chosen", "#FFFFFF", 1.0, BLUE, "text"),
    # The style's own paler blue for a checked filled button, which no button uses any more.
    # ("checked filled button", "#FFFFFF", 1.0, "#1B80F2", "text") reads 3.9:1.
    ("flat buttons: Later, Cancel, EN/ES not chosen", "#FFFFFF", 1.0, DIALOG, "text"),
    ("Copy, Test buttons", "#90CAF9", 1.0, PAGE, "text"),
    ("Quit tile", "#EF5350", 1.0, PAGE, "text"),
    ("preview card: location and name", "#FFFFFF", 1.0, BLUE, "text"),
    ("preview card: caption", "#FFFFFF", 0.92, BLUE, "text"),
    ("preview card: placeholder", "#FFFFFF", 0.88, BLUE, "text"),
    ("raise button: label", "#FFFFFF", 1.0, BLUE, "text"),
    ("raise button: hold 1 second", "#FFFFFF", 0.92, BLUE, "text"),
    ("drill raise button: label", "#FFFFFF", 1.0, DRILL, "text"),
    ("drill raise button: hold 1 second", "#FFFFFF", 0.92, DRILL, "text"),
    ("banner: devices online", "#FFFFFF", 1.0, "#2E7D32", "text"),
    ("banner: by internet only", "#FFFFFF", 1.0, "#00695C", "text"),
    ("banner: no devices", "#FFFFFF", 1.0, "#B71C1C", "text"),
    ("clock warning, nobody heard after a join", "#FFFFFF", 1.0, WARNING, "text"),
    ("dialog title and text", "#FFFFFF", 1.0, DIALOG, "text"),
    ("dialog: checked line, failure reason", "#FFFFFF", 0.7, DIALOG, "text"),
    ("message bar", "#FFFFFF", 1.0, MESSAGE, "text"),
    ("sound picker: chosen mark", "#4FC3F7", 1.0, PAGE, "mark"),
    ("history: alarm mark", "#4FC3F7", 1.0, PAGE, "mark"),
    ("history: drill flask outline", "#FFC107", 1.0, PAGE, "mark"),
    ("focus ring", "#FFD54F", 1.0, PAGE, "mark"),
    ("focus ring on a filled button's neighbour", "#FFD54F", 1.0, DIALOG, "mark"),
]

NEEDED = {"text": 4.5, "mark": 3.0}


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return [int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)]


def over(fg, alpha, bg):
    return [alpha * f + (1 - alpha) * b for f, b in zip(fg, bg)]


def luminance(c):
    lin = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def ratio(fg_hex, alpha, bg_hex):
    bg = rgb(bg_hex)
    a, b = luminance(over(rgb(fg_hex), alpha, bg)), luminance(bg)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def main():
    markdown = "--markdown" in sys.argv
    failed = 0
    if markdown:
        print("| where | text | background | ratio | needed |")
        print("|---|---|---|---|---|")
    for where, fg, alpha, bg, kind in PAIRS:
        r = ratio(fg, alpha, bg)
        ok = r >= NEEDED[kind]
        failed += not ok
        text = fg if alpha == 1.0 else f"{fg} at {round(alpha * 100)} %"
        if markdown:
            print(f"| {where} | {text} | {bg} | {r:.1f}:1 | {NEEDED[kind]}:1 |")
        else:
            print(f"{'ok ' if ok else 'LOW'} {r:5.2f}:1 (needs {NEEDED[kind]}) {where}")
    if not markdown:
        print(f"{len(PAIRS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
