/*
 * Pins down how history entries are read from and written to a JSON file. One table feeds raw
 * bytes to parseHistoryFile and compares the resulting list, a second feeds single entries to
 * serializeHistoryFile and compares exact bytes, and the closing tests join the two in a round
 * trip. Reading is tolerant per element and strict per file: a bad element is dropped or falls
 * back to defaults, while broken JSON yields an empty list. The tables build their expected
 * entries from the same small helpers, so a case spells out just the fields it is about.
 */
#include "history/history_file.h"

#include "entry_printer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// Ends in 123 ms, so a reader or writer that rounds to whole seconds fails the comparisons.
constexpr qint64 kAt = 1700000000123;

// Sets the two fields an element cannot do without and leaves the rest at their defaults, which
// makes it the expected result wherever optional fields are absent or ignored.
HistoryEntry bare(const char* id, qint64 at = kAt) {
    HistoryEntry e;
    e.id = QString::fromUtf8(id);
    e.at = QDateTime::fromMSecsSinceEpoch(at);
    return e;
}

// Takes the entry by value and changes that copy, so an entry can be adjusted inside a table's
// initializer and the argument passed in stays as it was.
HistoryEntry with(HistoryEntry e, const std::function<void(HistoryEntry&)>& change) {
    change(e);
    return e;
}

struct ReadCase {
    // Becomes part of the generated test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QByteArray file;
    QList<HistoryEntry> expected;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// ReadCase. Without it, failures would dump the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ElementReader : public ::testing::TestWithParam<ReadCase> {};

// The whole list is compared, so a surplus entry, a missing one or a changed order fails. Wrong
// types are not treated alike: a bad id or at drops the element, a bad from, location, drill, mine
// or clearedAt leaves that field at its default, and a bad acks or clearedBy drops the element
// unless it is null, which counts as absent.
TEST_P(ElementReader, ReadsWhatIsWellFormed) {
    EXPECT_EQ(parseHistoryFile(GetParam().file), GetParam().expected);
}

// The raw JSON in both tables must match this entry field by field; its clearedAt is 1700000000123
// + 5000 = 1700000005123.
const HistoryEntry kFull = with(bare("d1-1700000000123"), [](HistoryEntry& e) {
    e.from = QStringLiteral("Front desk");
    e.location = QStringLiteral("Sala 2 \u00f1");
    e.drill = true;
    e.mine = true;
    e.acks = {QStringLiteral("Nurse"), QStringLiteral("Office")};
    e.clearedAt = QDateTime::fromMSecsSinceEpoch(kAt + 5000);
    e.clearedBy = QStringLiteral("Office");
});

// Cases with a second, valid element show that dropping one does not stop the reading of the next.
// Damage to the text itself is different: in truncated, trailing_garbage and invalid_utf8 the
// intact entry b is lost too. A time must be written as an integer, so 1500000000000.0 is refused
// although it is whole, and 18446744073709551615 is refused because it exceeds the signed 64-bit
// maximum of 9223372036854775807. Negative times are valid: -1000 is one second before the epoch.
INSTANTIATE_TEST_SUITE_P(
    Rules, ElementReader,
    ::testing::Values(
        ReadCase{"every_field",
                 R"([{"id":"d1-1700000000123","at":1700000000123,"from":"Front desk",)"
                 R"("location":"Sala 2 ñ","drill":true,"mine":true,"acks":["Nurse","Office"],)"
                 R"("clearedAt":1700000005123,"clearedBy":"Office"}])",
                 {kFull}},
        ReadCase{"only_id_and_at", R"([{"id":"a","at":1700000000123}])", {bare("a")}},
        ReadCase{"before_the_epoch", R"([{"id":"a","at":-1000}])", {bare("a", -1000)}},
        ReadCase{
            "order_kept", R"([{"id":"b","at":2},{"id":"a","at":1}])", {bare("b", 2), bare("a", 1)}},
        ReadCase{"id_not_text", R"([{"id":7,"at":1},{"id":"b","at":2}])", {bare("b", 2)}},
        ReadCase{"id_missing", R"([{"at":1}])", {}},
        ReadCase{"at_real", R"([{"id":"a","at":1.5e12}])", {}},
        ReadCase{"at_real_whole", R"([{"id":"a","at":1500000000000.0}])", {}},
        ReadCase{"at_text", R"([{"id":"a","at":"1500000000000"}])", {}},
        ReadCase{"at_missing", R"([{"id":"a"}])", {}},
        ReadCase{"at_beyond_64_bits", R"([{"id":"a","at":18446744073709551615}])", {}},
        ReadCase{"from_and_location_not_text",
                 R"([{"id":"a","at":1700000000123,"from":5,"location":null}])",
                 {bare("a")}},
        ReadCase{
            "drill_true_as_text", R"([{"id":"a","at":1700000000123,"drill":"true"}])", {bare("a")}},
        ReadCase{"flags_as_numbers",
                 R"([{"id":"a","at":1700000000123,"drill":1,"mine":1}])",
                 {bare("a")}},
        ReadCase{"mine_only",
                 R"([{"id":"a","at":1700000000123,"mine":true}])",
                 {with(bare("a"), [](HistoryEntry& e) { e.mine = true; })}},
        ReadCase{"acks_with_other_elements",
                 R"([{"id":"a","at":1700000000123,"acks":["B",3,null,{"n":"x"},["C"],"D"]}])",
                 {with(bare("a"),
                       [](HistoryEntry& e) {
                           // Only direct text elements survive, in their order: the number, null
                           // and object are skipped, and "C" is not lifted out of its nested
                           // array.
                           e.acks = {QStringLiteral("B"), QStringLiteral("D")};
                       })}},
        ReadCase{"acks_null", R"([{"id":"a","at":1700000000123,"acks":null}])", {bare("a")}},
        ReadCase{
            "acks_text", R"([{"id":"a","at":1,"acks":"B"},{"id":"b","at":2}])", {bare("b", 2)}},
        ReadCase{"acks_object", R"([{"id":"a","at":1,"acks":{"0":"B"}}])", {}},
        ReadCase{"cleared_by_number",
                 R"([{"id":"a","at":1,"clearedBy":4},{"id":"b","at":2}])",
                 {bare("b", 2)}},
        ReadCase{"cleared_by_false", R"([{"id":"a","at":1,"clearedBy":false}])", {}},
        ReadCase{
            "cleared_by_null", R"([{"id":"a","at":1700000000123,"clearedBy":null}])", {bare("a")}},
        ReadCase{"cleared_by_without_cleared_at",
                 R"([{"id":"a","at":1700000000123,"clearedBy":"X"}])",
                 {with(bare("a"), [](HistoryEntry& e) { e.clearedBy = QStringLiteral("X"); })}},
        ReadCase{"cleared_at_real",
                 R"([{"id":"a","at":1700000000123,"clearedAt":1.5e12}])",
                 {bare("a")}},
        ReadCase{
            "cleared_at_text", R"([{"id":"a","at":1700000000123,"clearedAt":"1"}])", {bare("a")}},
        ReadCase{"element_not_object", R"([1,"a",null,[],{"id":"b","at":2}])", {bare("b", 2)}},
        ReadCase{"top_level_object", R"({"id":"a","at":1})", {}},
        ReadCase{"top_level_text", R"("[]")", {}}, ReadCase{"empty_array", "[]", {}},
        ReadCase{"empty_file", "", {}},
        ReadCase{"truncated", R"([{"id":"b","at":2},{"id":"a","at":1)", {}},
        ReadCase{"trailing_garbage", R"([{"id":"b","at":2}] x)", {}},
        ReadCase{"invalid_utf8",
                 QByteArray(R"([{"id":"b","at":2},{"id":"a)"
                            "\xff\xfe"
                            R"(","at":1}])"),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs its own test because QDateTime's equality compares instants, not time specs: a reader
// returning UTC times would still pass the table above.
TEST(HistoryFile, TimesAreLocal) {
    const auto entries = parseHistoryFile(R"([{"id":"a","at":1,"clearedAt":2}])");
    // Stops the test here when nothing was read, since entries[0] on an empty list would be out of
    // bounds.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].at.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(entries[0].at.toMSecsSinceEpoch(), 1);
    EXPECT_EQ(entries[0].clearedAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(entries[0].clearedAt->toMSecsSinceEpoch(), 2);
}

struct LayoutCase {
    const char* name;
    HistoryEntry entry;
    QByteArray bytes;
};

class ByteLayout : public ::testing::TestWithParam<LayoutCase> {};

// Compares bytes rather than parsed JSON, so a changed key order, added whitespace or an escaped ñ
// shows up as a failure.
TEST_P(ByteLayout, IsCompactWithKeysInOrder) {
    EXPECT_EQ(serializeHistoryFile({GetParam().entry}), GetParam().bytes);
}

// The keys up to acks are written even when empty or false, while clearedAt and clearedBy appear
// only when set, each independently of the other, as cleared_by_only shows.
INSTANTIATE_TEST_SUITE_P(
    Entries, ByteLayout,
    ::testing::Values(
        LayoutCase{"not_cleared", bare("a"),
                   R"([{"id":"a","at":1700000000123,"from":"","location":"","drill":false,)"
                   R"("mine":false,"acks":[]}])"},
        LayoutCase{"cleared", kFull,
                   R"([{"id":"d1-1700000000123","at":1700000000123,"from":"Front desk",)"
                   R"("location":"Sala 2 ñ","drill":true,"mine":true,"acks":["Nurse","Office"],)"
                   R"("clearedAt":1700000005123,"clearedBy":"Office"}])"},
        LayoutCase{"cleared_by_only",
                   with(bare("a"), [](HistoryEntry& e) { e.clearedBy = QStringLiteral("X"); }),
                   R"([{"id":"a","at":1700000000123,"from":"","location":"","drill":false,)"
                   R"("mine":false,"acks":[],"clearedBy":"X"}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryFile, EmptyListIsAnEmptyArray) {
    EXPECT_EQ(serializeHistoryFile({}), QByteArray("[]"));
}

TEST(HistoryFile, SerializedListReadsBackTheSame) {
    // Picks values that are easy to lose on the way: characters that JSON must escape, text
    // outside Latin, a time before the epoch, a clear time of exactly 0 that must not pass for
    // "not cleared", and a null QString as clearedBy.
    const QList<HistoryEntry> entries = {
        kFull,
        bare("quote\"and\\slash"),
        with(bare("b", -5),
             [](HistoryEntry& e) {
                 e.from = QStringLiteral("\u65e5\u672c");
                 e.acks = {QStringLiteral("x")};
                 e.clearedAt = QDateTime::fromMSecsSinceEpoch(0);
             }),
        with(bare("c"), [](HistoryEntry& e) { e.clearedBy = QString(); }),
    };
    const QByteArray bytes = serializeHistoryFile(entries);
    EXPECT_EQ(parseHistoryFile(bytes), entries);
    // Writing the parsed list again catches what equality hides, for instance a null QString,
    // which Qt treats as equal to an empty one.
    EXPECT_EQ(serializeHistoryFile(parseHistoryFile(bytes)), bytes);
}

} // namespace
