/*
 * Tables of typed texts against what the rules make of them: the list of targets and the port
 * number. Both functions depend on their argument alone, so no services or window are needed. The
 * last test holds the port's error message to its exact wording in both languages.
 */
#include "settings/strings.h"
#include "ui/settings_rules.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

struct TargetsCase {
    QString typed;
    QStringList pieces;
};

// Blanks include tabs and line breaks. Runs of separators leave no empty pieces, so a text made of
// them alone gives an empty list.
const TargetsCase kTargetsCases[] = {
    {u""_s, {}},
    {u"  ,, \n"_s, {}},
    {u"10.0.0.5"_s, {u"10.0.0.5"_s}},
    {u"a,b"_s, {u"a"_s, u"b"_s}},
    {u"a, b"_s, {u"a"_s, u"b"_s}},
    {u" a ,,\tb\n\nc, "_s, {u"a"_s, u"b"_s, u"c"_s}},
    {u"host.example;x"_s, {u"host.example;x"_s}}, // only commas and blanks separate
};

// Without a value the text is refused.
struct PortCase {
    QString typed;
    std::optional<int> port;
};

// Blanks around the number and leading zeros are accepted, so 0080 is 80. Signs, inner blanks,
// hexadecimal and exponent forms are not, nor is a number too large for an int.
const PortCase kPortCases[] = {
    {u"47474"_s, 47474},
    {u"  1 "_s, 1},
    {u"65535"_s, 65535},
    {u"0080"_s, 80},
    {u"0"_s, std::nullopt},
    {u"65536"_s, std::nullopt},
    {u"70000"_s, std::nullopt},
    {u"-1"_s, std::nullopt},
    {u"+80"_s, std::nullopt},
    {u""_s, std::nullopt},
    {u"   "_s, std::nullopt},
    {u"47 474"_s, std::nullopt},
    {u"4747a"_s, std::nullopt},
    {u"0x50"_s, std::nullopt},
    {u"1e3"_s, std::nullopt},
    {u"99999999999"_s, std::nullopt},
    {u"\u0664\u0667"_s, std::nullopt}, // digits of another script
};

} // namespace

TEST(TypedTargets, SplitsAtEveryRunOfCommasAndBlanks) {
    for (const auto& c : kTargetsCases)
        EXPECT_EQ(typedTargets(c.typed), c.pieces) << c.typed.toStdString();
}

TEST(TypedPort, TakesOnlyWholeNumbersFrom1To65535) {
    for (const auto& c : kPortCases)
        EXPECT_EQ(typedPort(c.typed), c.port) << c.typed.toStdString();
}

TEST(TypedPort, ItsErrorTextExistsInBothLanguages) {
    // Written out in full, because the form and screen tests compare with portBad() itself and
    // would not notice a changed text.
    EXPECT_EQ(Strings(false).portBad(), u"The port is a number from 1 to 65535."_s);
    EXPECT_EQ(Strings(true).portBad(), u"El puerto es un n\u00FAmero del 1 al 65535."_s);
}
