/*
 * Sends byte chunks through a pipe into LineReader and checks what it emits. PipeInput writes a
 * chunk, runs the Qt event loop for a moment so the reader can take it in, and records lines,
 * overlong notices and the end of input in one list, so their relative order is checked as well.
 */
#include "line_reader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace {

// A pipe whose read end feeds a reader; the test writes chunks and collects what it emits.
struct PipeInput {
    int fds[2] = {-1, -1};
    std::vector<std::string> got; // lines, "<overlong>" and "<end>"
    std::unique_ptr<LineReader> reader;

    PipeInput() {
        // An ASSERT cannot stand here, since it returns from the function and a constructor does
        // not allow that.
        EXPECT_EQ(pipe(fds), 0);
        // The test writes and reads on one thread: a full pipe must not block it.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        reader = std::make_unique<LineReader>(fds[0]);
        QObject::connect(reader.get(), &LineReader::line,
                         [this](const QString& line) { got.push_back(line.toStdString()); });
        QObject::connect(reader.get(), &LineReader::overlong,
                         [this] { got.push_back("<overlong>"); });
        QObject::connect(reader.get(), &LineReader::ended, [this] { got.push_back("<end>"); });
    }
    ~PipeInput() {
        // The reader goes before its descriptor is closed, so it does not watch a closed or reused
        // number.
        reader.reset();
        closeWrite();
        ::close(fds[0]);
    }
    void write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                // Only a full pipe is expected; another error ends this call, but not the test
                // that made it.
                ASSERT_EQ(errno, EAGAIN);
                pump(); // the pipe is full: let the reader drain it
                continue;
            }
            // A write may take just part of the bytes, so the next round goes on from here.
            done += static_cast<size_t>(n);
        }
        pump();
    }
    void closeWrite() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        // Marks the end as closed, so the destructor does not close the same number again.
        fds[1] = -1;
    }
    static void pump() {
        QElapsedTimer t;
        t.start();
        // Runs for the full 20 ms even when idle, since an unwanted extra signal could only be
        // noticed by waiting for it.
        while (t.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

struct ReadCase {
    const char* name;
    std::vector<std::string> chunks;
    bool closeAtEnd;
    std::vector<std::string> expected;
};

class LineReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LineReading, EmitsWholeLinesInOrder) {
    PipeInput input;
    for (const auto& chunk : GetParam().chunks)
        input.write(chunk);
    if (GetParam().closeAtEnd) {
        input.closeWrite();
        PipeInput::pump();
    }
    EXPECT_EQ(input.got, GetParam().expected);
}

// One byte over the limit, and below it a line exactly at the limit. The newline does not count
// towards the length.
const std::string kLong(LineReader::kMaxLineBytes + 1, 'x');
const std::string kLongest(LineReader::kMaxLineBytes, 'y');

// OverlongAcrossWrites sends a line of twice kLong plus four bytes and expects a single notice,
// with reading resumed after the newline. Utf8SplitInsideACharacter cuts C3 AD between two writes,
// so decoding each chunk by itself would fail.
INSTANTIATE_TEST_SUITE_P(
    Table, LineReading,
    ::testing::Values(
        ReadCase{"OneLine", {"status\n"}, false, {"status"}},
        ReadCase{"SplitAcrossWrites", {"sta", "tus\nra", "ise\n"}, false, {"status", "raise"}},
        ReadCase{"ManyInOneWrite", {"a\nb\n\nc\n"}, false, {"a", "b", "", "c"}},
        ReadCase{"CarriageReturnDropped", {"quit\r\n"}, false, {"quit"}},
        ReadCase{"Utf8SplitInsideACharacter",
                 {"name Mar\xC3", "\xAD"
                                  "a\n"},
                 false,
                 {"name Mar\xC3\xAD"
                  "a"}},
        ReadCase{"InvalidUtf8Replaced", {"name \xFF\n"}, false, {"name \xEF\xBF\xBD"}},
        ReadCase{"EndOfInputAfterLastLine", {"a\n"}, true, {"a", "<end>"}},
        ReadCase{"EndOfInputWithoutNewline", {"a\nquit"}, true, {"a", "quit", "<end>"}},
        ReadCase{"EndOfInputAtOnce", {}, true, {"<end>"}},
        ReadCase{"LongestLineKept", {kLongest + "\nb\n"}, false, {kLongest, "b"}},
        ReadCase{"OverlongLineDroppedWhole", {kLong + "\nb\n"}, false, {"<overlong>", "b"}},
        ReadCase{
            "OverlongAcrossWrites", {kLong, kLong, "tail\nnext\n"}, false, {"<overlong>", "next"}},
        ReadCase{"OverlongAtEndOfInput", {kLong}, true, {"<overlong>", "<end>"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

} // namespace
