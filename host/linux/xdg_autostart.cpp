#include "xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

namespace {

// The executable as one quoted argument of an Exec line: quoting first, then the escapes of a
// desktop file's string value, then '%' so that no field code is read into it.
QString execValue(const QString& executable) {
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    QString value;
    for (const QChar c : QStringLiteral("\"%1\"").arg(quoted)) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

} // namespace

XdgAutostart::XdgAutostart(QString executable) : _executable(std::move(executable)) {}

QString XdgAutostart::entryPath() {
    // XDG takes a relative value as unset.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/sondrel.desktop");
}

bool XdgAutostart::exists() {
    return QFileInfo(entryPath()).isFile();
}

void XdgAutostart::set(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Velmora\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n")
                              .arg(execValue(_executable));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(entry.toUtf8());
    file.commit();
}

} // namespace velmora
