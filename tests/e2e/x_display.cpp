/*
 * Reads the X display by running command line tools and picking values out of their text. Root
 * window properties from xprop give the managed and the active window, while xwininfo gives the
 * geometry of a window or of the whole screen. A failed tool or unexpected text ends as an empty
 * optional, false or empty bytes, so callers can simply ask again.
 */
#include "x_display.h"

#include "desktop_tools.h"

#include <QRegularExpression>

namespace {

std::optional<QByteArray> xprop(const QStringList& arguments) {
    return velmora::test::runTool(QStringLiteral("xprop"), arguments);
}

// The numbers of lines such as "  Width: 640" in xwininfo's output.
std::optional<int> fieldOf(const QString& text, const QString& label) {
    // The sign is allowed because a window can start left of or above the screen: "-8" gives -8.
    // Matching is case-sensitive, so "Border width:" is not taken for "Width:".
    const auto match =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s+(-?\\d+)"))
            .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<QRect> geometryIn(const QStringList& arguments) {
    const auto out = velmora::test::runTool(QStringLiteral("xwininfo"), arguments);
    if (!out)
        return std::nullopt;
    const QString text = QString::fromUtf8(*out);
    const auto x = fieldOf(text, QStringLiteral("Absolute upper-left X"));
    const auto y = fieldOf(text, QStringLiteral("Absolute upper-left Y"));
    const auto width = fieldOf(text, QStringLiteral("Width"));
    const auto height = fieldOf(text, QStringLiteral("Height"));
    // One missing field discards the whole reading rather than giving a partly filled rectangle.
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

} // namespace

std::optional<quint32> firstManagedWindow() {
    const auto out = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    if (!out)
        return std::nullopt;
    // With "# 0x1200003, 0x1400007" the first id is captured. An empty list has no id to match and
    // gives nullopt.
    const auto match =
        QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)")).match(QString::fromLatin1(*out));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUInt(nullptr, 16);
}

QByteArray netWmStateOf(quint32 window) {
    return xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")})
        .value_or(QByteArray());
}

bool isActiveWindow(quint32 window) {
    const auto out = xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    if (!out)
        return false;
    // Ids are compared as numbers, so letter case and leading zeros in the hex text do not matter.
    const auto match =
        QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)")).match(QString::fromLatin1(*out));
    return match.hasMatch() && match.captured(1).toUInt(nullptr, 16) == window;
}

std::optional<QRect> geometryOf(quint32 window) {
    return geometryIn({QStringLiteral("-id"), QString::number(window)});
}

std::optional<QSize> screenSize() {
    const auto root = geometryIn({QStringLiteral("-root")});
    return root ? std::optional<QSize>(root->size()) : std::nullopt;
}

bool saveScreenshot(const QString& path) {
    return velmora::test::runTool(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), path})
        .has_value();
}
