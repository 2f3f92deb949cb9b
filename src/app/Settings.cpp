/*
 * Ties each stored value of the settings key to a Settings member through one table of name,
 * stored kind, member pointer and optional integer range, so reading, writing, text overrides and
 * formatting all walk the same rows. Each operation uses std::visit on the member pointer and
 * branches at compile time on the member's type. The final branch is guarded by a static_assert,
 * so a member of any type the branches do not handle fails to compile. Reads and overrides keep
 * the current value whenever a value is missing, malformed or out of range. Binary members go
 * through byte buffers: title items one byte each, and print options as little-endian 16-bit
 * pairs. Two names, updatepath and desktoppathchkfrg, sit outside the table and are only written.
 */
#include "app/Settings.h"

#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cctype>
#include <variant>

namespace quillory {
namespace {

using TitleItems = std::array<std::uint8_t, 4>;
using PrintOptions = std::array<std::uint16_t, 4>;

using Member = std::variant<bool Settings::*, int Settings::*, QString Settings::*,
                            std::optional<int> Settings::*, std::optional<bool> Settings::*,
                            std::optional<QString> Settings::*, std::optional<QByteArray> Settings::*,
                            TitleItems Settings::*, PrintOptions Settings::*>;

// One stored value: its registry name, its stored kind, the Settings member it fills, and an
// inclusive range applied to integer reads and overrides.
struct Entry {
    const char* name;
    SettingType type;
    Member member;
    int minValue = 0; // Integer range; min > max: any value
    int maxValue = -1;
};

using T = SettingType;

// One row per stored value. Ranges guard the values used as list indexes.
const std::vector<Entry>& entries()
{
    // Built once on first use; its order is the order in which values are written and listed by
    // SettingTable.
    static const std::vector<Entry> table = {
        {"window WH", T::Integer, &Settings::windowWH},
        {"Mp3InfoPath", T::WidePath, &Settings::mp3InfoPath},
        {"file-dir", T::WidePath, &Settings::fileDir},
        {"playlist-dir", T::WidePath, &Settings::playlistDir},
        {"grp-keepdir", T::WidePath, &Settings::grpKeepDir},
        {"grp-select_on", T::WidePath, &Settings::grpSelectOn},
        {"copywritedir", T::String, &Settings::copywriteDir},
        {"list check", T::Bool, &Settings::listCheck},
        {"exclusion list", T::String, &Settings::exclusionList},
        {"str0", T::String, &Settings::str0},
        {"str1", T::String, &Settings::str1},
        {"str2", T::String, &Settings::str2},
        {"str3", T::String, &Settings::str3},
        {"itemstr", T::String, &Settings::itemStr},
        {"Genre", T::Bool, &Settings::genre},
        {"listline", T::Bool, &Settings::listLine},
        {"writescroll", T::Bool, &Settings::writeScroll},
        {"fontsizeup", T::Bool, &Settings::fontSizeUp},
        {"double check", T::Bool, &Settings::doubleCheck},
        {"dlgfrg1", T::Bool, &Settings::dlgFrg1},
        {"tool ber", T::Bool, &Settings::toolBar},
        {"list title name", T::Binary, &Settings::listTitleName},
        {"main tag box", T::Bool, &Settings::mainTagBox},
        {"comment tag box", T::Bool, &Settings::commentTagBox},
        {"be-le", T::Bool, &Settings::beLe},
        {"ver id", T::Integer, &Settings::verId, 0, 3},
        {"lng id", T::Integer, &Settings::lngId, 0, 2},
        {"TconSortV1", T::Bool, &Settings::tconSortV1},
        {"TconNoInp", T::Bool, &Settings::tconNoInp},
        {"Asyn", T::Bool, &Settings::asyn},
        {"v1-riff", T::Bool, &Settings::v1Riff},
        {"chgext", T::Bool, &Settings::chgExt},
        {"backno", T::Integer, &Settings::backNo, 0, 4},
        {"tagadd", T::Integer, &Settings::tagAdd},
        {"setmog3", T::String, &Settings::setMog3},
        {"paddig", T::Integer, &Settings::paddig},
        {"listback", T::Bool, &Settings::listBack},
        {"urlpg", T::String, &Settings::urlPg},
        {"directedit", T::Bool, &Settings::directEdit},
        {"pluniok", T::Bool, &Settings::plUniOk},
        {"listimg", T::Bool, &Settings::listImg},
        {"adminchk", T::Bool, &Settings::adminChk},
        {"notepad_edit", T::Bool, &Settings::notepadEdit},
        {"print-opt", T::Binary, &Settings::printOpt},
        {"grpnamemask", T::String, &Settings::grpNameMask},
        {"csvdub", T::Bool, &Settings::csvDub},
        {"csvunicode", T::Bool, &Settings::csvUnicode},
        {"byteoder", T::Bool, &Settings::byteOder},
        {"csv item list", T::String, &Settings::csvItemList},
        {"list chk frg", T::Binary, &Settings::listChkFrg},
        {"list1", T::String, &Settings::list1},
        {"updatebase", T::String, &Settings::updateBase},
    };
    return table;
}

// Kept out of the table, so reads, overrides and FormatSetting never see these names; only
// WriteSettings and SettingTable use them.
const QString kUpdatePath = QStringLiteral("updatepath");
const QString kDesktopFlag = QStringLiteral("desktoppathchkfrg");

bool inRange(const Entry& e, int v)
{
    // The default pair of 0 and -1 means no limit. E.g. "ver id" accepts 0 to 3 and rejects 5,
    // which leaves the previous value.
    return e.minValue > e.maxValue || (v >= e.minValue && v <= e.maxValue);
}

template <std::size_t N>
QByteArray arrayBytes(const std::array<std::uint8_t, N>& a)
{
    // The raw bytes of the array, one per element; used both to store title items and as the
    // buffer that overlay fills.
    return QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(N));
}

QByteArray printBytes(const PrintOptions& p)
{
    QByteArray b;
    for (std::uint16_t v : p) {
        // Low byte first: 0x1234 becomes 34 12, giving the 8-byte little-endian layout.
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    return b;
}

PrintOptions printFromBytes(const QByteArray& b)
{
    PrintOptions p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = std::uint16_t(std::uint8_t(b[qsizetype(2 * i)]) | (std::uint8_t(b[qsizetype(2 * i + 1)]) << 8));
    return p;
}

// Field choosers take item 0-4; anything else becomes "なし".
void clampTitleItems(TitleItems& items)
{
    // Values 0-4 stay; e.g. a stored 7 becomes 4.
    for (auto& v : items)
        if (v > kTitleItemNone)
            v = kTitleItemNone;
}

// A binary value shorter than its buffer fills only its first bytes, as a read into
// a preset buffer does; a longer one does not fit and is not taken.
bool overlay(QByteArray& buffer, const QByteArray& value)
{
    if (value.size() > buffer.size())
        return false;
    // Example: an 8-byte print buffer and a 3-byte stored value replace bytes 0-2 and keep the
    // current values in bytes 3-7.
    std::copy(value.begin(), value.end(), buffer.begin());
    return true;
}

void readEntry(const SettingsStore& store, const Entry& e, Settings& s)
{
    const QString name = QString::fromLatin1(e.name);
    // The type of the visited member pointer picks the reader. A read that yields nothing keeps
    // the current value, which is either the default or a value set earlier.
    std::visit(
        [&](auto m) {
            using M = std::remove_cvref_t<decltype(s.*m)>;
            if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>) {
                if (auto v = store.readBool(name))
                    s.*m = *v;
            } else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>>) {
                // std::optional<int> shares this branch; windowWH has no range, so any stored
                // integer is taken.
                if (auto v = store.readInt(name); v && inRange(e, *v))
                    s.*m = *v;
            } else if constexpr (std::is_same_v<M, QString>) {
                if (e.type == T::WidePath) {
                    // A folder that is gone leaves the default.
                    if (auto v = store.readWidePath(name); v && !v->isEmpty())
                        s.*m = *v;
                } else if (auto v = store.readString(name)) {
                    s.*m = *v;
                }
            } else if constexpr (std::is_same_v<M, std::optional<QString>>) {
                if (auto v = store.readString(name))
                    s.*m = *v;
            } else if constexpr (std::is_same_v<M, std::optional<QByteArray>>) {
                if (auto v = store.readBinary(name))
                    s.*m = *v;
            } else if constexpr (std::is_same_v<M, TitleItems>) {
                if (auto v = store.readBinary(name)) {
                    // The current four bytes form the buffer, so a short stored value only
                    // overrides the first items. Items above kTitleItemNone are then reset.
                    QByteArray buf = arrayBytes(s.*m);
                    if (overlay(buf, *v)) {
                        std::copy(buf.begin(), buf.end(), (s.*m).begin());
                        clampTitleItems(s.*m);
                    }
                }
            } else {
                static_assert(std::is_same_v<M, PrintOptions>);
                if (auto v = store.readBinary(name)) {
                    // The same overlay through the little-endian byte form, so a short value
                    // changes only the bytes of the lower-numbered options.
                    QByteArray buf = printBytes(s.*m);
                    if (overlay(buf, *v))
                        s.*m = printFromBytes(buf);
                }
            }
        },
        e.member);
}

void writeEntry(SettingsStore& store, const Entry& e, const Settings& s)
{
    const QString name = QString::fromLatin1(e.name);
    // Plain members are always written; optional ones only when set. An absent dialog value, or a
    // windowWH emptied while maximised, therefore leaves whatever the store already holds.
    std::visit(
        [&](auto m) {
            using M = std::remove_cvref_t<decltype(s.*m)>;
            const M& v = s.*m;
            if constexpr (std::is_same_v<M, bool>) {
                store.writeBool(name, v);
            } else if constexpr (std::is_same_v<M, std::optional<bool>>) {
                if (v)
                    store.writeBool(name, *v);
            } else if constexpr (std::is_same_v<M, int>) {
                store.writeInt(name, v);
            } else if constexpr (std::is_same_v<M, std::optional<int>>) {
                if (v)
                    store.writeInt(name, *v);
            } else if constexpr (std::is_same_v<M, QString>) {
                if (e.type == T::WidePath)
                    store.writeWidePath(name, v);
                else
                    store.writeString(name, v);
            } else if constexpr (std::is_same_v<M, std::optional<QString>>) {
                if (v)
                    store.writeString(name, *v);
            } else if constexpr (std::is_same_v<M, std::optional<QByteArray>>) {
                if (v)
                    store.writeBinary(name, *v);
            } else if constexpr (std::is_same_v<M, TitleItems>) {
                store.writeBinary(name, arrayBytes(v));
            } else {
                static_assert(std::is_same_v<M, PrintOptions>);
                store.writeBinary(name, printBytes(v));
            }
        },
        e.member);
}

std::optional<bool> parseBool(const QString& text)
{
    // Only 1, 0, true and false are accepted, in any letter case and with surrounding spaces; e.g.
    // "yes" is rejected.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QByteArray> parseHex(const QString& text)
{
    QByteArray digits;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(':'))
            continue;
        // Non-ASCII characters are passed as 0, so isxdigit rejects them and never sees a value
        // outside its range.
        if (!isxdigit(c.unicode() < 0x80 ? c.unicode() : 0))
            return std::nullopt;
        digits.append(char(c.unicode()));
    }
    // An odd digit count is refused rather than padded; e.g. "0A:1" fails.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(digits);
}

const Entry* findEntry(const QString& name)
{
    // Exact match first, so a case-insensitive match is only used when no name matches exactly.
    for (const Entry& e : entries())
        if (name == QLatin1String(e.name))
            return &e;
    // Registry value names ignore case.
    for (const Entry& e : entries())
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

const std::vector<SettingInfo>& SettingTable()
{
    // The table rows come first, marked as read back, followed by the two names written outside
    // the table, marked as not read back.
    static const std::vector<SettingInfo> table = [] {
        std::vector<SettingInfo> out;
        for (const Entry& e : entries())
            out.push_back({QString::fromLatin1(e.name), e.type, true});
        out.push_back({kUpdatePath, T::String, false});
        out.push_back({kDesktopFlag, T::Bool, false});
        return out;
    }();
    return table;
}

void ReadSettings(const SettingsStore& store, Settings& settings, const Folders& folders)
{
    // The shared data folder is the fallback only when nothing has set this path earlier; a stored
    // non-empty path then replaces it in the loop.
    if (settings.mp3InfoPath.isEmpty())
        settings.mp3InfoPath = folders.sharedData;
    // Always reset to the program folder, because updatepath is never read from the store.
    settings.updatePath = folders.program;
    for (const Entry& e : entries())
        readEntry(store, e, settings);
}

bool WriteSettings(SettingsStore& store, const Settings& settings)
{
    // An existing updatepath is left as stored; otherwise the program folder is recorded.
    if (!store.contains(kUpdatePath))
        store.writeString(kUpdatePath, settings.updatePath);
    for (const Entry& e : entries())
        writeEntry(store, e, settings);
    // Written true on every save, after the table values.
    store.writeBool(kDesktopFlag, true);
    // The result reflects only the final sync, not the individual writes.
    return store.sync();
}

bool ApplySettingOverride(Settings& settings, const QString& name, const QString& value, QString* error)
{
    // Sets error only when a pointer was given, and always yields false, so callers can return its
    // result directly.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const Entry* e = findEntry(name);
    if (!e)
        return fail(QStringLiteral("不明な設定名です: ") + name);
    // Prepared before parsing, so every kind of bad value reports the same name=value text.
    const QString bad = QStringLiteral("設定値が正しくありません: ") + name + QLatin1Char('=') + value;
    bool ok = true;
    std::visit(
        [&](auto m) {
            using M = std::remove_cvref_t<decltype(settings.*m)>;
            if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::optional<bool>>) {
                auto v = parseBool(value);
                ok = v.has_value();
                if (ok)
                    settings.*m = *v;
            } else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>>) {
                // Decimal only, with surrounding spaces ignored, then the same range check as
                // reading; e.g. "backno" 7 fails.
                int v = value.trimmed().toInt(&ok, 10);
                ok = ok && inRange(*e, v);
                if (ok)
                    settings.*m = v;
            } else if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, std::optional<QString>>) {
                // Strings and paths are taken as given, empty text included, so this branch always
                // succeeds. Unlike reading, an empty wide path does replace the value.
                settings.*m = value;
            } else if constexpr (std::is_same_v<M, std::optional<QByteArray>>) {
                auto v = parseHex(value);
                ok = v.has_value();
                if (ok)
                    settings.*m = *v;
            } else if constexpr (std::is_same_v<M, TitleItems>) {
                auto v = parseHex(value);
                // Unlike reading, there is no overlay: the value must be exactly four bytes, each
                // at most kTitleItemNone. E.g. "00 01 04 02" passes and "00 05 00 00" fails.
                ok = v && v->size() == qsizetype(std::tuple_size_v<TitleItems>) &&
                     std::all_of(v->begin(), v->end(), [](char c) { return std::uint8_t(c) <= kTitleItemNone; });
                if (ok)
                    std::copy(v->begin(), v->end(), (settings.*m).begin());
            } else {
                static_assert(std::is_same_v<M, PrintOptions>);
                auto v = parseHex(value);
                // Exactly eight bytes, decoded low byte first; e.g. "0100 0000 0000 0000" gives
                // the options 1, 0, 0, 0.
                ok = v && v->size() == qsizetype(2 * std::tuple_size_v<PrintOptions>);
                if (ok)
                    settings.*m = printFromBytes(*v);
            }
        },
        e->member);
    return ok ? true : fail(bad);
}

std::optional<QString> FormatSetting(const Settings& settings, const QString& name)
{
    const Entry* e = findEntry(name);
    if (!e)
        return std::nullopt;
    // Produces the text forms ApplySettingOverride accepts: true or false, decimal, and hex
    // without separators for binary values, so a formatted value can be fed back in.
    return std::visit(
        [&](auto m) -> std::optional<QString> {
            using M = std::remove_cvref_t<decltype(settings.*m)>;
            const M& v = settings.*m;
            auto boolText = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
            if constexpr (std::is_same_v<M, bool>) {
                return boolText(v);
            } else if constexpr (std::is_same_v<M, std::optional<bool>>) {
                // An absent optional value gives no text rather than a default.
                return v ? std::optional<QString>(boolText(*v)) : std::nullopt;
            } else if constexpr (std::is_same_v<M, int>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<M, std::optional<int>>) {
                return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
            } else if constexpr (std::is_same_v<M, QString>) {
                return v;
            } else if constexpr (std::is_same_v<M, std::optional<QString>>) {
                return v;
            } else if constexpr (std::is_same_v<M, std::optional<QByteArray>>) {
                return v ? std::optional<QString>(QString::fromLatin1(v->toHex())) : std::nullopt;
            } else if constexpr (std::is_same_v<M, TitleItems>) {
                // Title items print as eight hex digits, one pair per item; e.g. four 4s give
                // 04040404.
                return QString::fromLatin1(arrayBytes(v).toHex());
            } else {
                static_assert(std::is_same_v<M, PrintOptions>);
                return QString::fromLatin1(printBytes(v).toHex());
            }
        },
        e->member);
}

TagOptions TagOptionsFrom(const Settings& s)
{
    // Copies the tag-writing options out of the settings; only the padding is adjusted on the way.
    TagOptions o;
    o.japaneseGenres = s.genre;
    o.columnMask = s.tagAdd;
    o.listPictures = s.listImg;
    o.versionIndex = s.verId;
    o.encodingIndex = s.lngId;
    o.littleEndian = s.beLe;
    o.unsynchronise = s.asyn;
    // The largest choice of the padding list is 8192; a stored value beyond it (or
    // below 0) would only make the writer allocate for nothing.
    o.padding = std::clamp(s.paddig, 0, 8192);
    o.genreAsReference = s.tconNoInp;
    o.v1InsideRiff = s.v1Riff;
    o.renameToRmp = s.chgExt;
    o.wmaShowOldTrack = s.wmaShowOldTrack;
    o.wmaTrackNumberAttr = s.wmaTrackNumberAttr;
    return o;
}

} // namespace quillory
