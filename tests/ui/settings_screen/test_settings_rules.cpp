/*
 * Checks the rules that turn typed text into targets and a port, and that decide which targets are
 * acceptable, as plain functions with neither form nor store. Tables pair each input with its
 * expected result, and the input is printed when a row fails. Splitting and judging are separate
 * steps: typedTargets() passes any piece on, and isTargetAddress() and badTargets() judge it
 * later.
 */
#include "settings/strings.h"
#include "ui/settings_rules.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// The pieces are expected in the order typed.
struct TargetsCase {
    QString typed;
    QStringList pieces;
};

// Empty pieces are dropped, so leading, trailing and doubled separators leave no trace.
const TargetsCase kTargetsCases[] = {
    {u""_s, {}},
    {u"  ,, \n"_s, {}},
    {u"10.0.0.5"_s, {u"10.0.0.5"_s}},
    {u"a,b"_s, {u"a"_s, u"b"_s}},
    {u"a, b"_s, {u"a"_s, u"b"_s}},
    {u" a ,,\tb\n\nc, "_s, {u"a"_s, u"b"_s, u"c"_s}},
    {u"host.example;x"_s, {u"host.example;x"_s}}, // only commas and blanks separate
};

struct PortCase {
    // No value stands for any text that is not a usable port.
    QString typed;
    std::optional<int> port;
};

// Blanks around the digits and leading zeros are accepted, so "0080" is 80. A sign, a prefix or an
// exponent is not, and 99999999999, too large for a 32-bit int, must be refused and not wrapped.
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
    EXPECT_EQ(Strings(false).portBad(), u"The port is a number from 1 to 65535."_s);
    EXPECT_EQ(Strings(true).portBad(), u"El puerto es un n\u00FAmero del 1 al 65535."_s);
}

TEST(TargetAddress, TakesIpv4AddressesAndHostNamesOnly) {
    struct Case {
        QString target;
        bool takes;
    };
    // The label limit is tested on both sides: 63 letters pass, 64 do not.
    const Case cases[] = {
        {u"10.0.0.9"_s, true},
        {u"255.255.255.255"_s, true},
        {u"0.0.0.0"_s, true},
        {u"host"_s, true},
        {u"front-desk.school.lan"_s, true},
        {u"a1.b2"_s, true},
        {QString(63, u'a') + u".lan"_s, true},
        {u"10.0.0.256"_s, false}, // an octet out of range
        {u"10.0.0"_s, false},     // all digits at the end: no host name either
        {u"10.0.0.1.5"_s, false},
        {u"010.0.0.1"_s, false},    // a leading zero reads octal elsewhere
        {QString(64, u'a'), false}, // a label too long
        {u"-lead.lan"_s, false},
        {u"trail-.lan"_s, false},
        {u"under_score"_s, false},
        {u"a..b"_s, false},
        {u"host.lan."_s, false},
        {u"fe80::1"_s, false},        // IPv6 is not sent to
        {u"h\u00F6st"_s, false},      // letters outside ASCII
        {u"10.0.0.9:47474"_s, false}, // the port has its own field
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTargetAddress(c.target), c.takes) << c.target.toStdString();
    // The result holds the offenders only, in their original order.
    EXPECT_EQ(badTargets({u"a"_s, u"1.2.3"_s, u"b"_s, u"x_y"_s}),
              (QStringList{u"1.2.3"_s, u"x_y"_s}));
}
