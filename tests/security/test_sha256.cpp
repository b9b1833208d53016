/*
 * Checks SHA-256 on each compression path this CPU can run, against published digests and against
 * OpenSSL. The parameterised suite builds a Sha256 on one given compression and feeds it pieces of
 * many sizes, which tests the block function together with the buffering between update calls. A
 * path the CPU lacks is a null pointer and its tests are skipped. The plain tests cover which
 * paths are offered, which one is the default, the one-shot sha256 and hexOf.
 */
#include "security/sha256.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace velmora;

namespace {

struct Compression {
    const char* name;
    detail::Sha256Compress compress; // nullptr: not on this CPU
};

// The order is part of the contract: fastest first. UsesTheFastestCompressionTheCpuCanRun takes
// the first entry that is not null, so a new path has to go in at its place by speed.
std::vector<Compression> compressions() {
    using detail::Sha256Path;
    return {{"shani", detail::sha256CompressFor(Sha256Path::ShaNi)},
            {"avx2", detail::sha256CompressFor(Sha256Path::Avx2)},
            {"ssse3", detail::sha256CompressFor(Sha256Path::Ssse3)},
            {"portable", detail::sha256CompressFor(Sha256Path::Portable)}};
}

// GoogleTest puts this text into the test's name and takes only letters, digits and underscores
// there, so the names in compressions() must keep to those and differ from each other.
std::string nameOf(const testing::TestParamInfo<Compression>& info) {
    return info.param.name;
}

struct Vector {
    const char* name;
    QByteArray message;
    const char* digest;
};

// FIPS 180-4 example messages (NIST CSRC "Examples with intermediate values").
const Vector kVectors[] = {
    {"empty", QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     QByteArray(
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
         "nopqrlmnopqrsmnopqrstnopqrstu"),
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
};

// Feeds the message in pieces of chunk bytes, the last one cut to what is left. chunk must be
// above zero or the loop would not advance. An empty message makes no update call at all, so
// finish() alone has to give the digest of nothing.
QByteArray hashWith(detail::Sha256Compress compress, QByteArrayView message, qsizetype chunk) {
    Sha256 hash(compress);
    for (qsizetype at = 0; at < message.size(); at += chunk)
        hash.update(message.sliced(at, std::min(chunk, message.size() - at)));
    return hash.finish();
}

QByteArray opensslSha256(QByteArrayView message) {
    unsigned char digest[32];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success and sets size to the bytes written, 32 for SHA-256.
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &size, EVP_sha256(), nullptr), 1);
    return QByteArray(reinterpret_cast<const char*>(digest), size);
}

class Sha256Compression : public testing::TestWithParam<Compression> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can use the compression
        // without a null check of their own.
        if (!GetParam().compress)
            GTEST_SKIP() << "this CPU cannot run the " << GetParam().name << " compression";
    }
};

TEST_P(Sha256Compression, GivesTheFipsExampleDigests) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        // Whole, and in pieces that straddle block boundaries.
        for (const qsizetype chunk : {qsizetype(1 << 20), qsizetype(1), qsizetype(7)})
            EXPECT_EQ(hexOf(hashWith(GetParam().compress, v.message, chunk)).toStdString(),
                      v.digest);
    }
}

TEST_P(Sha256Compression, HashesOneMillionAInOddPieces) {
    const QByteArray million(1'000'000, 'a');
    // 997 is odd, so the piece ends drift through all 64 offsets within a block. It makes 1003
    // whole pieces, 999,991 bytes, and a last one of 9.
    const QByteArray digest = hashWith(GetParam().compress, million, 997);
    EXPECT_EQ(hexOf(digest).toStdString(),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every length around the padding edges (55, 56, 63, 64 ...) and a few blocks beyond.
TEST_P(Sha256Compression, MatchesOpenSslForEveryLengthUpTo300) {
    QByteArray data(300, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failing length can be repeated.
    QRandomGenerator random(41);
    for (char& byte : data)
        byte = static_cast<char>(random.bounded(256));
    for (qsizetype length = 0; length <= data.size(); ++length) {
        SCOPED_TRACE(length);
        const QByteArrayView message = QByteArrayView(data).first(length);
        const QByteArray expected = opensslSha256(message);
        // No message here is longer than 300, so this is one update call, or none for length 0.
        // The line below splits the same message into 13-byte pieces, which do not line up with
        // blocks.
        EXPECT_EQ(hashWith(GetParam().compress, message, 300), expected);
        EXPECT_EQ(hashWith(GetParam().compress, message, 13), expected);
    }
}

// Random lengths and random pieces, so the compression sees every block count, odd and even,
// from single blocks to long runs, resuming from every kind of state. Each message sits at the
// very end of its own allocation, so a path that reads past its last block trips the sanitizer.
TEST_P(Sha256Compression, MatchesOpenSslOnLongRandomMessagesInRandomPieces) {
    QRandomGenerator random(2024);
    for (int trial = 0; trial < 60; ++trial) {
        const auto length = static_cast<qsizetype>(random.bounded(200'000));
        // Shifts the start of the message by 0 to 15 bytes within the allocation. The end stays
        // where it is, at the last byte of storage.
        const auto offset = static_cast<qsizetype>(random.bounded(16));
        std::vector<char> storage(static_cast<std::size_t>(offset + length));
        for (char& byte : storage)
            byte = static_cast<char>(random.bounded(256));
        const QByteArrayView message(storage.data() + offset, length);
        Sha256 hash(GetParam().compress);
        for (qsizetype at = 0; at < length;) {
            // Each piece is 1 to 9000 bytes, cut to what is left. It is at least 1 while at is
            // below length, so the loop ends; a length of 0 skips it.
            const qsizetype piece = std::min<qsizetype>(1 + random.bounded(9000), length - at);
            hash.update(message.sliced(at, piece));
            at += piece;
        }
        SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset);
        EXPECT_EQ(hash.finish(), opensslSha256(message));
    }
}

// Makes one instance of each TEST_P per entry of compressions(), null ones included, so a path
// that cannot run is listed as skipped rather than missing from the results.
INSTANTIATE_TEST_SUITE_P(Sha256, Sha256Compression, testing::ValuesIn(compressions()), nameOf);

// The CPU features the kernel lists, or nullopt where it lists none (not Linux on x86).
std::optional<std::set<std::string>> cpuinfoFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 tests the start of the line, so lines that merely contain the
        // word, such as "vmx flags", are passed over.
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        // Returns at the first match: the flags of the first processor listed stand for the
        // machine.
        return std::set<std::string>(std::istream_iterator<std::string>(words), {});
    }
    return std::nullopt;
}

// A detection fault would not fail the tests above, only skip them and slow the product down.
TEST(Sha256, OffersExactlyThePathsTheKernelSaysThisCpuHas) {
    const std::optional<std::set<std::string>> flags = cpuinfoFlags();
    if (!flags)
        GTEST_SKIP() << "no CPU flags in /proc/cpuinfo";
    struct Needs {
        detail::Sha256Path path;
        const char* name;
        std::vector<std::string> flags;
    };
    // The kernel drops avx when the OS does not save the YMM registers.
    const Needs table[] = {
        {detail::Sha256Path::ShaNi, "shani", {"sha_ni", "sse4_1", "ssse3"}},
        {detail::Sha256Path::Avx2, "avx2", {"avx", "avx2", "bmi1", "bmi2"}},
        {detail::Sha256Path::Ssse3, "ssse3", {"ssse3"}},
        {detail::Sha256Path::Portable, "portable", {}},
    };
    for (const Needs& needs : table) {
        SCOPED_TRACE(needs.name);
        // all_of over an empty list is true, so the portable path counts as listed on any CPU and
        // must be offered.
        const bool listed = std::all_of(needs.flags.begin(), needs.flags.end(),
                                        [&](const std::string& f) { return flags->count(f) > 0; });
        // Compared both ways: a path missing although its flags are there fails, and so does a
        // path offered without them.
        EXPECT_EQ(detail::sha256CompressFor(needs.path) != nullptr, listed);
    }
}

TEST(Sha256, OneShotGivesTheFipsExampleDigests) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(hexOf(sha256(v.message)).toStdString(), v.digest);
    }
}

TEST(Sha256, UsesTheFastestCompressionTheCpuCanRun) {
    detail::Sha256Compress fastest = nullptr;
    for (const Compression& c : compressions()) {
        if (!fastest)
            fastest = c.compress;
    }
    // Without this check, a run in which no path is offered could pass by comparing null with
    // null.
    ASSERT_NE(fastest, nullptr);
    EXPECT_EQ(detail::sha256BestCompress(), fastest);
}

TEST(Sha256, LargeUnalignedBufferMatchesOpenSsl) {
    QByteArray data(3 * 1024 * 1024 + 3, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& byte : data)
        byte = static_cast<char>(random.bounded(256));
    // Leaves exactly 3 MiB, 49,152 whole blocks, starting three bytes into the buffer, so no block
    // begins on an even offset from its start.
    const QByteArrayView unaligned = QByteArrayView(data).sliced(3);
    EXPECT_EQ(sha256(unaligned), opensslSha256(unaligned));
}

TEST(Hex, IsLowercaseTwoDigitsPerByte) {
    // The zero byte shows that a leading 0 digit is kept: 00 must not shrink to 0.
    EXPECT_EQ(hexOf(QByteArray::fromHex("00ff10a9")), QStringLiteral("00ff10a9"));
    EXPECT_EQ(hexOf(QByteArray::fromHex("0123456789abcdef")), QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(hexOf(QByteArray()), QString());
}

} // namespace
