#include "ui/qr_matrix.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// The error-correction level a symbol declares: the two top bits of its format information,
// read from the copy beside the top-left finder (modules (0,8) and (1,8)) and unmasked with the
// fixed pattern 0x5412, whose top bits are 1 and 0. L is 01, M 00, Q 11, H 10.
int levelBitsOf(const QrMatrix& m) {
    const int raw = (m.at(0, 8) ? 2 : 0) | (m.at(1, 8) ? 1 : 0);
    return raw ^ 0b10;
}

} // namespace

TEST(QrMatrix, JoinLinksAreDrawnAtLevelLInTheSmallestVersion) {
    const struct {
        QString text;
        int size;
    } cases[] = {
        // 33 bytes: version 3; at level M it would still fit version 3, so only the format bits
        // tell the levels apart.
        {u"bex41://join/35ERFYBEPQC91TVJQK92"_s, 29},
        {u"bex41://join/7M2K9QWX4HZD0RTPB8NC"_s, 29},
        {u"x"_s, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto matrix = qrMatrixOf(c.text);
        ASSERT_TRUE(matrix);
        EXPECT_EQ(matrix->size, c.size);
        EXPECT_EQ(matrix->dark.size(), static_cast<size_t>(c.size * c.size));
        EXPECT_EQ(levelBitsOf(*matrix), 0b01);
    }
}

TEST(QrMatrix, TextBeyondEveryVersionGivesNothing) {
    EXPECT_FALSE(qrMatrixOf(QString(3000, u'x')).has_value());
}
