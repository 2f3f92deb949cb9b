"""The width and kana tables (platform/TextMap) against independent references: the
ICU transliterators Halfwidth-Fullwidth, Fullwidth-Halfwidth, Hiragana-Katakana and
Katakana-Hiragana, and Unicode NFKC (a width change never changes the NFKC form).
Every character of ASCII, U+3000-U+30FF and U+FF01-U+FF9F goes through, alone and
followed by each voiced mark. The few places where we differ on purpose are listed
below with the reason; anything else that differs fails.

    TEXTMAP_DUMP=build/tests/textmap_dump python3 tests/tools/textmap_oracle.py
"""
import os
import subprocess
import sys
import unicodedata

try:
    import icu
except ImportError:
    print("skip: python3-icu is not installed (scripts/setup installs it)")
    sys.exit(77)

DUMP = os.environ.get("TEXTMAP_DUMP", "")
if not DUMP:
    print("TEXTMAP_DUMP is not set")
    sys.exit(2)


def translit(name):
    t = icu.Transliterator.createInstance(name)
    return t.transliterate


half_to_full = translit("Halfwidth-Fullwidth")
full_to_half = translit("Fullwidth-Halfwidth")
hira_to_kata = translit("Hiragana-Katakana")
kata_to_hira = translit("Katakana-Hiragana")


def nfkc(s):
    return unicodedata.normalize("NFKC", s)


def is_half_kana(c):
    return 0xFF61 <= ord(c) <= 0xFF9F


def is_hiragana(c):
    return 0x3041 <= ord(c) <= 0x3096


COMBINING_TO_SPACING = {"\u3099": "\u309B", "\u309A": "\u309C"}

# ---- Intended differences, each with its reason ---------------------------------

# A voiced mark that no letter before it takes is the spacing mark ゛/゜, not ICU's
# combining U+3099/U+309A: a combining mark would sit on whatever comes before it
# (ｱﾞ would show as ア with a mark on it), while code page 932 text holds ﾞ and ゛ as
# characters of their own.
def full_expected(s):
    got = half_to_full(s)
    if not any(c in "\uFF9E\uFF9F" for c in s):
        return got  # a combining mark that was in the text stays as it was
    return "".join(COMBINING_TO_SPACING.get(c, c) for c in got)


# The spacing marks ゛゜ are the full-width forms of ﾞﾟ (code page 932 pairs them
# the same way); ICU leaves them alone.
HALF_DIFFERENT = {"\u309B": "\uFF9E", "\u309C": "\uFF9F"}

# Katakana-Hiragana: ヵヶ are small letters, their hiragana are the small ゕゖ (ICU
# makes the full-size か け, a different letter that does not come back). ヷヸヹヺ
# and the digraph ヿ have no single hiragana letter; one letter never becomes two.
HIRAGANA_DIFFERENT = {"\u30F5": "\u3095", "\u30F6": "\u3096",
                      "\u30F7": "\u30F7", "\u30F8": "\u30F8", "\u30F9": "\u30F9", "\u30FA": "\u30FA",
                      "\u30FF": "\u30FF"}
# Hiragana-Katakana: ゕゖ become ヵヶ (ICU leaves them). In either direction the
# digraphs ゟ and ヿ stay one letter (ICU spells them out as two).
KATAKANA_DIFFERENT = {"\u3095": "\u30F5", "\u3096": "\u30F6", "\u309F": "\u309F", "\u30FF": "\u30FF"}
HIRAGANA_DIFFERENT["\u309F"] = "\u309F"


# ICU's kana transliterators also turn half-width katakana and punctuation (U+FF61-
# U+FF9F) full width; ours change the script only, as the width is an option of its
# own (the half-width-to-hiragana tool widens first, then maps).
def kana_expected(s, oracle, different):
    if all(is_half_kana(c) for c in s):
        return s
    return different.get(s, oracle(s))

# NFKC of ﾞ/ﾟ is the combining mark, of ゛/゜ a space and the combining mark: the
# spacing form we choose for a lone mark (above) differs from it by design.
def nfkc_exempt(s, out):
    return any(c in "\uFF9E\uFF9F\u309B\u309C" for c in s + out)


# ---- The inputs -------------------------------------------------------------------

singles = [chr(c) for c in range(0x20, 0x7F)]
singles += [chr(c) for c in range(0x3000, 0x3100)]
singles += [chr(c) for c in range(0xFF01, 0xFFA0)]
pairs = [chr(c) + m for c in range(0xFF61, 0xFFA0) for m in ("\uFF9E", "\uFF9F")]
pairs += [chr(c) + m for c in range(0x30A1, 0x30FB) for m in ("\u3099", "\u309A")]
inputs = singles + pairs


def dump(op):
    data = "".join(s + "\n" for s in inputs).encode("utf-8")
    out = subprocess.run([DUMP, op], input=data, capture_output=True, check=True)
    lines = out.stdout.decode("utf-8").split("\n")
    assert len(lines) == len(inputs) + 1 and lines[-1] == "", f"{op}: {len(lines) - 1} lines for {len(inputs)}"
    return dict(zip(inputs, lines))


def code(s):
    return " ".join(f"U+{ord(c):04X}" for c in s)


failures = []


def check(op, s, got, want, oracle):
    if got != want:
        failures.append(f"{op} {code(s)} ({s}): got {code(got)} ({got}), {oracle} wants {code(want)} ({want})")


full = dump("full")
half = dump("half")
half_hira = dump("half-hiragana")
hira = dump("hiragana")
kata = dump("katakana")

for s in inputs:
    check("full", s, full[s], full_expected(s), "Halfwidth-Fullwidth")
    check("half", s, half[s], HALF_DIFFERENT.get(s, full_to_half(s)), "Fullwidth-Halfwidth")
    for op, out in (("full", full[s]), ("half", half[s])):
        if not nfkc_exempt(s, out):
            check(op + " (NFKC kept)", s, nfkc(out), nfkc(s), "NFKC")
    # Hiragana become half-width katakana where that letter has a half-width form;
    # the others (ゐゑゎゕゖ) stay hiragana rather than turn into full-width katakana.
    if len(s) == 1 and is_hiragana(s):
        want = full_to_half(hira_to_kata(s))
        if not all(is_half_kana(c) for c in want):
            want = s
        check("half-hiragana", s, half_hira[s], want, "Hiragana-Katakana + Fullwidth-Halfwidth")
    elif len(s) == 1:
        check("half-hiragana", s, half_hira[s], half[s], "the same as half")
    if len(s) == 1:
        check("hiragana", s, hira[s], kana_expected(s, kata_to_hira, HIRAGANA_DIFFERENT), "Katakana-Hiragana")
        check("katakana", s, kata[s], kana_expected(s, hira_to_kata, KATAKANA_DIFFERENT), "Hiragana-Katakana")

# The listed differences must still be differences: a list entry the oracle now agrees
# with is stale and hides nothing.
for s, ours in HALF_DIFFERENT.items():
    if full_to_half(s) == ours:
        failures.append(f"stale: half {code(s)} agrees with the oracle")
for table, oracle in ((HIRAGANA_DIFFERENT, kata_to_hira), (KATAKANA_DIFFERENT, hira_to_kata)):
    for s, ours in table.items():
        if oracle(s) == ours:
            failures.append(f"stale: {code(s)} agrees with the oracle")

# Round trips that must hold whatever the references say.
for c in range(0xFF61, 0xFFA0):
    s = chr(c)
    if half[full[s]] != s:
        failures.append(f"round trip {code(s)} -> {code(full[s])} -> {code(half[full[s]])}")
for s in pairs[:2 * (0xFFA0 - 0xFF61)]:
    if len(full[s]) == 1 and half[full[s]] != s:
        failures.append(f"round trip {code(s)} -> {code(full[s])} -> {code(half[full[s]])}")

if failures:
    for f in failures:
        print("FAIL", f)
    print(f"{len(failures)} differences over {len(inputs)} inputs")
    sys.exit(1)
print(f"ok: {len(inputs)} inputs through 5 mappings")
