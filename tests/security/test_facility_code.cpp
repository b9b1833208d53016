/*
 * Checks how a facility code is read from typed text, laid out for display, put into a join link
 * and newly drawn. normalizeFacilityCode turns text into 20 symbols or nothing, and
 * formatFacilityCode cuts such a text into groups of four with dashes between them. The last test
 * sends new codes through both and expects to get back the code it started with.
 */
#include "security/facility_code.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <optional>
#include <ostream>

using namespace velmora;

namespace {

const QString kAlphabetCode = QStringLiteral("0123456789ABCDEFGHJK");

// The texts are UTF-16 so that rows can hold characters beyond ASCII, such as the non-breaking
// space and the full-width digit.
struct NormalizeCase {
    const char* name;
    const char16_t* input;
    const char16_t* normal; // nullptr: not a whole code
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same one
// as NormalizeCase. Failures then show the row's name.
void PrintTo(const NormalizeCase& c, std::ostream* out) {
    *out << c.name;
}

const NormalizeCase kNormalizeCases[] = {
    {"normal form unchanged", u"0123456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"display form", u"0123-4567-89AB-CDEF-GHJK", u"0123456789ABCDEFGHJK"},
    {"lower case with dashes", u"0123-4567-89ab-cdef-ghjk", u"0123456789ABCDEFGHJK"},
    {"upper case with spaces", u"0123 4567 89AB CDEF GHJK", u"0123456789ABCDEFGHJK"},
    {"separators anywhere, any number", u"  -01\t23--4567\n89AB CD EF GH JK- \n",
     u"0123456789ABCDEFGHJK"},
    {"O is zero", u"O123456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"o is zero", u"o123456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"I is one", u"0I23456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"i is one", u"0i23456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"L is one", u"0L23456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"l is one", u"0l23456789ABCDEFGHJK", u"0123456789ABCDEFGHJK"},
    {"U is V", u"0123456789ABCDEFGHJU", u"0123456789ABCDEFGHJV"},
    {"u is V", u"0123456789ABCDEFGHJu", u"0123456789ABCDEFGHJV"},
    {"every symbol of the alphabet", u"MNPQRSTVWXYZ01234567", u"MNPQRSTVWXYZ01234567"},
    {"19 symbols", u"0123-4567-89AB-CDEF-GHJ", nullptr},
    {"21 symbols", u"0123-4567-89AB-CDEF-GHJKM", nullptr},
    {"empty", u"", nullptr},
    {"only separators", u"- -\t\n", nullptr},
    {"underscore", u"0123_4567_89AB_CDEF_GHJK", nullptr},
    {"one underscore", u"0123456789_ABCDEFGHJK", nullptr},
    {"one dot", u"0123456789ABCDEFGHJK.", nullptr},
    {"carriage return", u"0123456789\rABCDEFGHJK", nullptr},
    {"trailing carriage return", u"0123456789ABCDEFGHJK\r\n", nullptr},
    {"non-breaking space", u"0123\u00a04567-89AB-CDEF-GHJK", nullptr},
    {"symbol outside the alphabet", u"0123456789ABCDEFGHJ!", nullptr},
    {"full-width digit", u"0123456789ABCDEFGHJ\uff11", nullptr},
};

class Normalize : public testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, GivesTheNormalFormOrNothing) {
    const NormalizeCase& c = GetParam();
    const std::optional<QString> result = normalizeFacilityCode(QString::fromUtf16(c.input));
    if (c.normal) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, QString::fromUtf16(c.normal));
    } else {
        // The message reads `result` only when the check fails, and then it holds a value.
        EXPECT_FALSE(result.has_value()) << result->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FacilityCode, Normalize, testing::ValuesIn(kNormalizeCases));

// Formatting goes by length alone: it neither checks nor changes the symbols, as the row with a
// dot and an underscore shows. A dash is put only between groups, so four symbols get none and
// five become "ABCD-E".
TEST(FacilityCode, FormatCutsRunsOfFour) {
    const struct {
        QString input;
        QString formatted;
    } cases[] = {
        {QStringLiteral("ABCDEF"), QStringLiteral("ABCD-EF")},
        {kAlphabetCode, QStringLiteral("0123-4567-89AB-CDEF-GHJK")},
        {QString(), QString()},
        {QStringLiteral("ABC"), QStringLiteral("ABC")},
        {QStringLiteral("ABCD"), QStringLiteral("ABCD")},
        {QStringLiteral("ABCDE"), QStringLiteral("ABCD-E")},
        {QStringLiteral("a.b_cdefgh"), QStringLiteral("a.b_-cdef-gh")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFacilityCode(c.input), c.formatted) << c.input.toStdString();
    // 20 symbols and 4 dashes.
    EXPECT_EQ(formatFacilityCode(kAlphabetCode).size(), 24);
}

TEST(FacilityCode, JoinLinkIsThePrefixAndTheNormalForm) {
    const QString link = joinLinkOf(kAlphabetCode);
    EXPECT_EQ(link, QStringLiteral("bex41://join/0123456789ABCDEFGHJK"));
    // 13 characters of prefix and 20 symbols.
    EXPECT_EQ(link.size(), 33);
}

TEST(FacilityCode, NewCodesAreInDisplayFormAndNormalize) {
    QSet<QString> seen;
    QSet<QChar> symbols;
    for (int i = 0; i < 200; ++i) {
        const QString code = newFacilityCode();
        ASSERT_EQ(code.size(), 24) << code.toStdString();
        // Positions are counted from one, so the dashes stand at indexes 4, 9, 14 and 19.
        for (const int dash : {5, 10, 15, 20})
            EXPECT_EQ(code.at(dash - 1), u'-') << code.toStdString();
        const std::optional<QString> normal = normalizeFacilityCode(code);
        ASSERT_TRUE(normal.has_value()) << code.toStdString();
        // Formatting the normal form must give the very same text, so new codes are already in
        // display form.
        EXPECT_EQ(formatFacilityCode(*normal), code);
        for (const QChar symbol : *normal)
            symbols.insert(symbol);
        seen.insert(*normal);
    }
    // 100 random bits each: a repeat means the generator is broken.
    EXPECT_EQ(seen.size(), 200);
    // 4000 draws from 32 symbols reach all of them (a miss has odds near 32 * e^-125).
    EXPECT_EQ(symbols.size(), 32);
}

} // namespace
