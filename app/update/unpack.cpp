/*
 * Unpacks an archive by running an external tar three times: once for the names, once for the
 * kinds, and once to extract. The two listings are matched line by line, and extraction starts
 * only after each pair has passed, so a refused archive leaves nothing in the folder. The file
 * must not change between the runs.
 */
#include "update/unpack.h"

#include "core/later_deleter.h"

#include <QCoro/QCoroProcess>
#include <QProcess>
#include <QRegularExpression>

namespace velmora {

namespace {

struct TarRun {
    bool ok = false;
    QByteArray out;
    QString error;
};

QCoro::Task<TarRun> runTar(QString tar, QStringList arguments) {
    const LaterPtr<QProcess> process(new QProcess);
    const bool started = co_await qCoro(process.get()).start(tar, arguments);
    if (!started)
        co_return TarRun{false, {}, process->errorString()};
    // -1 means no time limit: the coroutine stays suspended for as long as tar runs.
    co_await qCoro(process.get()).waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is tested for first.
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    co_return TarRun{ok, process->readAllStandardOutput(),
                     QString::fromLocal8Bit(process->readAllStandardError())};
}

} // namespace

bool isContainedEntry(const QString& entry) {
    if (entry.startsWith(QLatin1Char('/')) || entry.startsWith(QLatin1Char('\\')))
        return false;
    if (entry.size() >= 2 && entry[1] == QLatin1Char(':'))
        return false;
    // Both slashes separate steps, whatever the platform: "a\..\b" is refused, while "a..b" is an
    // ordinary name.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& step : entry.split(separators)) {
        if (step == QLatin1String(".."))
            return false;
    }
    return true;
}

bool isPlainEntryKind(QByteArrayView listingLine) {
    return listingLine.startsWith('-') || listingLine.startsWith('d');
}

QCoro::Task<std::optional<QString>> unpackArchive(QString tar, QString archive, QString folder) {
    // g++ 12 takes no braced list inside a co_await expression.
    const QStringList list = {QStringLiteral("-tf"), archive};
    const QStringList listKinds = {QStringLiteral("-tvf"), archive};
    const QStringList extract = {QStringLiteral("-xf"), archive, QStringLiteral("-C"), folder};
    const TarRun names = co_await runTar(tar, list);
    // Success is the empty optional, not an empty text: a tar that fails without writing to stderr
    // still returns an engaged, if blank, error.
    if (!names.ok)
        co_return names.error;
    // The long listing starts each line with the entry's kind, in the order of the short one.
    const TarRun kinds = co_await runTar(tar, listKinds);
    if (!kinds.ok)
        co_return kinds.error;
    // The newline after the last entry yields an empty final piece in both lists, so two entries
    // give three pieces each.
    const QList<QByteArray> nameLines = names.out.split('\n');
    const QList<QByteArray> kindLines = kinds.out.split('\n');
    if (nameLines.size() != kindLines.size())
        co_return QStringLiteral("the archive's listing cannot be read");
    for (qsizetype i = 0; i < nameLines.size(); ++i) {
        // Only a pair that is empty on both sides is skipped. A name with an empty kind line goes
        // on to the check and is refused.
        if (nameLines[i].isEmpty() && kindLines[i].isEmpty())
            continue;
        const QString entry = QString::fromUtf8(nameLines[i]);
        // A link can point anywhere: it leaves the folder as surely as a ".." entry.
        if (!isContainedEntry(entry) || !isPlainEntryKind(kindLines[i]))
            co_return QStringLiteral("the archive holds an entry outside its folder: ") + entry;
    }
    const TarRun unpacked = co_await runTar(tar, extract);
    if (!unpacked.ok)
        co_return unpacked.error;
    co_return std::nullopt;
}

} // namespace velmora
