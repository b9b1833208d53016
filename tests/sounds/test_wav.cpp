/*
 * Tests the WAV bytes made from a sample buffer: the header, the scaling to a 0.9 peak, the fade
 * at the end, rounding and extreme input. Small helpers read numbers back out of the bytes on
 * their own, so the writer is not checked against itself. Most tests use hand-made buffers with
 * values that can be followed on paper, and the last one has soxi and sox read a file of each
 * sound. Since toWav fades the buffer in place, calling it twice on one buffer is not the same as
 * calling it once.
 */
#include "sounds/alarm_sound.h"
#include "sounds/sound_buffer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {
namespace {

using detail::Buf;

// Reads a little-endian number by starting at the highest byte and shifting it up: 66 02 01 00 in
// hex gives 0x10266, which is 66150.
std::uint32_t le(const QByteArray& bytes, int offset, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        // Without the cast, bytes from 0x80 up could be sign-extended and set all the higher bits.
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return v;
}

// Samples follow the 44 header bytes, two bytes each: index 33074 lies at 44 + 66148 = 66192. The
// narrowing cast brings back the sign.
std::int16_t pcm(const QByteArray& wav, std::size_t index) {
    return static_cast<std::int16_t>(le(wav, 44 + 2 * static_cast<int>(index), 2));
}

// Starts from an empty buffer and swaps in the samples, so a test can use values and lengths that
// no tone would give.
Buf bufferOf(std::vector<double> samples) {
    Buf b(0.0);
    b.samples = std::move(samples);
    return b;
}

void expectHeader(const QByteArray& wav, std::uint32_t sampleCount) {
    // Guards the fixed offsets read below. A failed ASSERT leaves this helper but not the test
    // that called it.
    ASSERT_GE(wav.size(), 44);
    const std::uint32_t dataSize = 2 * sampleCount;
    EXPECT_EQ(wav.size(), qsizetype(44 + dataSize));
    EXPECT_EQ(wav.mid(0, 4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 4), QByteArray("WAVE"));
    EXPECT_EQ(wav.mid(12, 4), QByteArray("fmt "));
    EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
    // The chunk size leaves out the first 8 bytes of the file: 44 + data - 8 = data + 36. The byte
    // rate is 22050 samples × 2 bytes = 44100.
    const struct {
        int offset;
        int size;
        std::uint32_t value;
        const char* field;
    } fields[] = {
        {4, 4, dataSize + 36, "chunk size"}, {16, 4, 16, "fmt size"},
        {20, 2, 1, "integer PCM"},           {22, 2, 1, "channels"},
        {24, 4, 22050, "sample rate"},       {28, 4, 44100, "byte rate"},
        {32, 2, 2, "block align"},           {34, 2, 16, "bits per sample"},
        {40, 4, dataSize, "data size"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(le(wav, f.offset, f.size), f.value) << f.field;
    }
}

TEST(Wav, TripleFileHasTheExactHeader) {
    const QByteArray wav = soundById(QStringLiteral("triple")).wav();
    EXPECT_EQ(wav.size(), 66194);
    EXPECT_EQ(le(wav, 40, 4), 66150u);
    EXPECT_EQ(le(wav, 4, 4), 66186u);
    expectHeader(wav, 33075);
    EXPECT_EQ(pcm(wav, 33074), 0) << "the fade ends on silence";
}

TEST(Wav, ScalesThePeakMeasuredBeforeTheFadeToNinetyPercent) {
    // 1000 samples whose only ±2.0 is the very last one, which the fade zeroes: the scale
    // must still come from it (0.45), not from the 1.0 left after the fade (0.9).
    std::vector<double> s(1000, 0.0);
    s[0] = 1.0;
    s[1] = -1.0;
    s[2] = 0.5;
    s[3] = -0.25;
    // The factor is (999 - index) / 882, so index 558 is halved. The fade starts at index 118,
    // well behind the four probes at the front.
    s[999 - 441] = 1.0; // faded by 441/882
    s[998] = 1.0;       // faded by 1/882
    s[999] = -2.0;
    Buf b = bufferOf(s);
    const QByteArray wav = b.toWav();
    expectHeader(wav, 1000);
    const struct {
        std::size_t index;
        std::int16_t value;
    } cases[] = {
        {0, 14745},  // 0.45 × 32767 = 14745.15
        {1, -14745}, //
        {2, 7373},   // 7372.575
        {3, -3686},  // -3686.2875
        {4, 0},      //
        {558, 7373}, // 1.0 × 0.5 × 0.45 × 32767
        {998, 17},   // 14745.15 / 882 = 16.72
        {999, 0},    // the last sample is always silent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pcm(wav, c.index), c.value) << c.index;
    }
    // The fade is written back but the scale is not: 0.5 stays in the buffer, while the file holds
    // 0.5 × 0.45 × 32767.
    EXPECT_DOUBLE_EQ(b.samples[558], 0.5) << "the fade is applied to the buffer in place";
    EXPECT_EQ(b.samples[999], 0.0);
    EXPECT_EQ(b.samples[0], 1.0) << "samples before the last 882 are untouched";
}

TEST(Wav, RoundsHalfAwayFromZero) {
    // A 0.9 peak makes the scale exactly 1, so each sample is x × 32767 before rounding.
    const double unit = 1.0 / 32767;
    Buf b = bufferOf({0.9, 2.5 * unit, -2.5 * unit, 3.5 * unit, -3.5 * unit, 0.5 * unit,
                      -0.5 * unit, 0.49 * unit, -0.49 * unit, 2.4 * unit, 2.6 * unit});
    // With 2000 samples the fade begins at index 1118, far behind the eleven probes.
    b.samples.resize(2000, 0.0); // keep the probes clear of the fade
    const QByteArray wav = b.toWav();
    // The first value is 0.9 × 32767 = 29490.3. The halves then go outwards on both sides of zero:
    // 2.5 to 3 and -2.5 to -3.
    const std::int16_t expected[] = {29490, 3, -3, 4, -4, 1, -1, 0, 0, 2, 3};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(pcm(wav, i), expected[i]) << i;
    }
}

TEST(Wav, DegenerateBuffers) {
    {
        SCOPED_TRACE("empty");
        Buf b(0.0);
        const QByteArray wav = b.toWav();
        // With no samples there is no peak to divide by, and the result is a bare header of 44
        // bytes.
        expectHeader(wav, 0);
    }
    {
        SCOPED_TRACE("silent stays silent");
        Buf b(0.01);
        const QByteArray wav = b.toWav();
        expectHeader(wav, 221);
        // 0.01 s is 220.5 samples, rounded up to 221, hence 442 bytes. A peak of 0 must not end in
        // a division that fills the file with noise.
        EXPECT_EQ(wav.mid(44), QByteArray(442, '\0'));
    }
    {
        SCOPED_TRACE("a NaN silences the whole file");
        Buf b(0.1);
        b.tone(0.0, 0.1, 440.0);
        // Set after the tone is in place, so the samples around it are ordinary ones and their
        // silence can come from the NaN alone.
        b.samples[100] = std::numeric_limits<double>::quiet_NaN();
        const QByteArray wav = b.toWav();
        expectHeader(wav, 2205);
        EXPECT_EQ(wav.mid(44), QByteArray(4410, '\0'));
    }
    {
        SCOPED_TRACE("an infinite peak gives scale 0");
        Buf b = bufferOf({std::numeric_limits<double>::infinity(), 0.5, -0.5});
        b.samples.resize(1000, 0.25);
        const QByteArray wav = b.toWav();
        expectHeader(wav, 1000);
        // 0.9 / infinity is 0, but infinity × 0 is NaN, so the first sample must be turned into 0
        // as well.
        EXPECT_EQ(wav.mid(44), QByteArray(2000, '\0'));
    }
    {
        // 0.9 / the smallest denormal overflows to an infinite scale: values clamp.
        SCOPED_TRACE("clamped to the 16-bit range");
        const double tiny = std::numeric_limits<double>::denorm_min();
        Buf b = bufferOf({tiny, -tiny, 0.0});
        b.samples.resize(1000, tiny);
        const QByteArray wav = b.toWav();
        EXPECT_EQ(pcm(wav, 0), 32767);
        EXPECT_EQ(pcm(wav, 1), -32768);
        // Zero times the infinite scale is NaN, which has to come out as 0 and not as a clamped
        // extreme.
        EXPECT_EQ(pcm(wav, 2), 0);
    }
    {
        SCOPED_TRACE("shorter than the fade: the fade covers it all");
        Buf b = bufferOf(std::vector<double>(10, 1.0));
        const QByteArray wav = b.toWav();
        expectHeader(wav, 10);
        // The ramp keeps its slope of 1/882 per sample and is not squeezed into ten samples, so
        // even the first one is already at 9/882.
        EXPECT_EQ(pcm(wav, 0), 301); // 29490.3 × 9 / 882 = 300.92
        EXPECT_EQ(pcm(wav, 8), 33);  // 29490.3 / 882 = 33.44
        EXPECT_EQ(pcm(wav, 9), 0);
    }
}

// Output of one soxi query for several files, one line per file.
QStringList soxi(const QString& option, const QStringList& files) {
    QProcess p;
    p.start(QStringLiteral("soxi"), QStringList{option} + files);
    // On failure an empty list goes back, and the caller's size check then ends the test before a
    // missing row is read.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "soxi " << option.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    // The output ends in a newline, which would otherwise add an empty last row and spoil the row
    // count.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Largest magnitude that `sox stat` reads back from a file, as a fraction of full scale.
double soxPeak(const QString& file) {
    QProcess p;
    // The null output -n means sox writes no audio; the stat effect just measures.
    p.start(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("stat")});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "sox stat did not finish";
        return 0.0;
    }
    double peak = 0.0;
    // stat reports on stderr.
    for (const QString& line : QString::fromUtf8(p.readAllStandardError()).split(u'\n')) {
        if (line.startsWith(u"Maximum amplitude:") || line.startsWith(u"Minimum amplitude:")) {
            // The minimum is negative, so magnitudes are compared and the larger side wins. Text
            // that is no number counts as 0.
            peak = std::max(peak, std::fabs(line.section(u':', 1).trimmed().toDouble()));
        }
    }
    return peak;
}

TEST(Wav, EverySoundIsAFileThatSoxReadsBack) {
    if (QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        // Without the tools the test is reported as skipped, not as failed.
        GTEST_SKIP() << "soxi/sox not installed (Debian package sox)";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    std::vector<std::size_t> counts;
    for (const AlarmSound& sound : kAlarmSounds()) {
        Buf b = sound.render();
        // Noted from the rendered buffer, to be compared later with the count that soxi reads from
        // the file.
        counts.push_back(b.samples.size());
        const QString path =
            dir.filePath(QStringLiteral("sound_v2_") + sound.id + QStringLiteral(".wav"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(b.toWav()), qint64(44 + 2 * b.samples.size()));
        // Closing flushes the data, which must be on disk before another process opens the file.
        f.close();
        files << path;
    }

    // Each query covers all files in one process, and row i of every answer belongs to files[i].
    const QStringList types = soxi(QStringLiteral("-t"), files);
    const QStringList rates = soxi(QStringLiteral("-r"), files);
    const QStringList channels = soxi(QStringLiteral("-c"), files);
    const QStringList bits = soxi(QStringLiteral("-b"), files);
    const QStringList encodings = soxi(QStringLiteral("-e"), files);
    const QStringList sampleCounts = soxi(QStringLiteral("-s"), files);
    const QStringList durations = soxi(QStringLiteral("-D"), files);
    for (const QStringList* column :
         {&types, &rates, &channels, &bits, &encodings, &sampleCounts, &durations}) {
        // One missing line would shift the rows against the files, so sizes are checked before
        // indexing.
        ASSERT_EQ(column->size(), files.size());
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(types[i], QStringLiteral("wav"));
        EXPECT_EQ(rates[i], QStringLiteral("22050"));
        EXPECT_EQ(channels[i], QStringLiteral("1"));
        EXPECT_EQ(bits[i], QStringLiteral("16"));
        EXPECT_EQ(encodings[i], QStringLiteral("Signed Integer PCM"));
        EXPECT_EQ(sampleCounts[i].toULongLong(), counts[i]);
        // soxi prints the duration as a rounded decimal, hence the small tolerance.
        EXPECT_NEAR(durations[i].toDouble(), static_cast<double>(counts[i]) / 22050.0, 1e-5);
        // 29490 / 32768, give or take sox's own rounding.
        EXPECT_NEAR(soxPeak(files[i]), 0.9, 0.001);
    }
}

} // namespace
} // namespace velmora
