#pragma once
// Width, kana and case mappings of Japanese text, from our own tables (no ICU at run
// time). Full width: ASCII 21-7E <-> FF01-FF5E as code page 932 maps them ("\" <->
// U+FF3C, "~" <-> U+FF5E), space <-> U+3000, half-width katakana and punctuation
// (FF61-FF9F) <-> katakana and 。「」、・ー, with "ﾞ"/"ﾟ" merged into the letter on the
// way up and split off on the way down. Kana without a half-width form stay as they
// are. Every mapping keeps surrogate pairs whole.
#include <QString>
#include <QStringView>

namespace quillory::TextMap {

// Half width to full width: ASCII, space, half-width katakana (ｶﾞ -> ガ, ｳﾞ -> ヴ) and
// half-width punctuation. A "ﾞ"/"ﾟ" that no letter before it takes becomes "゛"/"゜".
// Hiragana stay hiragana: they are full width already.
QString toFullWidth(QStringView text);
// Full width to half width: the inverse of toFullWidth (ガ -> ｶﾞ, "゛" or U+3099 -> "ﾞ").
// With hiraganaToo, hiragana with a half-width katakana form become it as well (が -> ｶﾞ).
QString toHalfWidth(QStringView text, bool hiraganaToo);
// Katakana to hiragana and back, letter for letter: ァ-ヶ <-> ぁ-ゖ (ヵヶ <-> ゕゖ, ヴ <-> ゔ)
// and ヽヾ <-> ゝゞ. Letters without a counterpart (ヷ-ヺ, ヿ, half-width katakana) stay.
QString toHiragana(QStringView text);
QString toKatakana(QStringView text);
// Upper and lower case code point by code point (simple case mapping: "ß" stays "ß").
QString toUpper(QStringView text);
QString toLower(QStringView text);

// The half-width katakana letters and marks ｦ-ﾟ (U+FF66-U+FF9F).
inline bool isHalfWidthKatakana(char16_t c) { return c >= 0xFF66 && c <= 0xFF9F; }
// Hiragana letters ぁ-ゖ (U+3041-U+3096).
inline bool isHiraganaLetter(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
// What toHalfWidth turns into half-width katakana: katakana ァ-ヺ, "ー", and the voiced
// marks U+3099-U+309C that ride on them.
bool isKatakanaWithHalfForm(char16_t c);
// Symbols as toFullWidth takes them (ASCII punctuation, space, ｡｢｣､･ｰ) and as
// toHalfWidth gives them back (FF01-FF0F, FF1A-FF20, FF3B-FF40, FF5B-FF5E, U+3000,
// 。「」、・ー).
bool isHalfWidthSymbol(char16_t c);
bool isFullWidthSymbol(char16_t c);

} // namespace quillory::TextMap
