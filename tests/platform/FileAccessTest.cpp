#include "platform/FileAccess.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct ShownPath {
    const char* name;
    QByteArray raw;
    QString shown;
};

class DisplayNativePathTest : public ::testing::TestWithParam<ShownPath> {};

TEST_P(DisplayNativePathTest, EscapesEveryByteThatIsNotText)
{
    EXPECT_EQ(DisplayNativePath(GetParam().raw).toStdString(), GetParam().shown.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNativePathTest,
    ::testing::Values(
        ShownPath{"Utf8", QByteArray("/m/テスト/曲.mp3"), QStringLiteral("/m/テスト/曲.mp3")},
        ShownPath{"FourByteUtf8", QByteArray("/m/\xf0\x9f\x8e\xb5.mp3"), QStringLiteral("/m/\U0001F3B5.mp3")},
        ShownPath{"ShiftJis", QByteArray("/m/\x83\x65\x83\x58\x83\x67.mp3"),
                  QStringLiteral("/m/\\x83\\x65\\x83\\x58\\x83\\x67.mp3")},
        // A Shift-JIS pair whose second byte is ASCII ("テ" = 83 65) is escaped whole.
        ShownPath{"ShiftJisAsciiTrail", QByteArray("\x83\x65/\x83"), QStringLiteral("\\x83\\x65/\\x83")},
        // A UTF-8 sequence cut short, or a lead byte before a byte that trails nothing.
        ShownPath{"CutSequence", QByteArray("a\xf0\x9f"), QStringLiteral("a\\xf0\\x9f")},
        ShownPath{"LeadThenSlash", QByteArray("\xe3/z"), QStringLiteral("\\xe3/z")},
        ShownPath{"Overlong", QByteArray("\xc0\xaf"), QStringLiteral("\\xc0\\xaf")},
        ShownPath{"Surrogate", QByteArray("\xed\xa0\x80"), QStringLiteral("\\xed\\xa0\\x80")},
        ShownPath{"BeyondUnicode", QByteArray("\xf4\x90\x80\x80"), QStringLiteral("\\xf4\\x90\\x80\\x80")},
        // A line break in a name would break the one-line report.
        ShownPath{"ControlCharacters", QByteArray("a\nb\tc"), QStringLiteral("a\\x0ab\\x09c")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillory
