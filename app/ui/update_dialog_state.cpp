/*
 * Drives one update dialog from its offer through download and installation to a restart or a
 * failure text. startUpdate launches the coroutine _run, which awaits AppUpdate for the work and
 * moves _phase along; the body and button properties are derived from that phase when read. The
 * properties share one changed signal, so a single emission refreshes the whole dialog.
 */
#include "ui/update_dialog_state.h"

#include "update/update_log.h"

#include <velmora/build_config.h>

#include <QDesktopServices>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace velmora {

using namespace std::chrono_literals;

int updateMegabytes(std::int64_t bytes) {
    // Dividing as double keeps the fraction for rounding: 1572864 bytes are 1.5 and give 2.
    return static_cast<int>(std::llround(static_cast<double>(bytes) / 1048576.0));
}

QUrl updatePageUrl() {
    return QUrl(
        QString::fromUtf8(build::kSiteUrl.data(), static_cast<qsizetype>(build::kSiteUrl.size())) +
        QLatin1Char('/'));
}

void UpdateDialogState::setUpdate(AppUpdate* update) {
    if (_update == update)
        return;
    _update = update;
    _offer = update ? update->offer() : std::nullopt;
    // The cached answer belonged to the former service, so inPlace must ask again.
    _inPlace.reset();
    Q_EMIT changed();
}

void UpdateDialogState::setStrings(const Strings& strings) {
    if (_strings == strings)
        return;
    _strings = strings;
    Q_EMIT changed();
}

bool UpdateDialogState::inPlace() const {
    // Asked once and kept, since several properties read this after a change and the question
    // reaches the file system; without a service the answer is no.
    if (!_inPlace)
        _inPlace = _update && _update->canUpdateInPlace();
    return *_inPlace;
}

QString UpdateDialogState::title() const {
    return _strings.spanish() ? QStringLiteral("Actualización disponible")
                              : QStringLiteral("Update available");
}

QString UpdateDialogState::body() const {
    switch (_phase) {
    case Phase::Offer:
        if (!inPlace())
            return _strings.updateNotHere();
        return _offer ? _strings.updateBody(_offer->version, updateMegabytes(_offer->zipSize))
                      : QString();
    case Phase::Downloading:
        return _strings.updateDownloading(_percent);
    case Phase::Installing:
        return _strings.updateInstalling();
    case Phase::Failed:
        return _strings.updateFailed();
    }
    return QString();
}

void UpdateDialogState::startUpdate() {
    if (!offersUpdate() || !_update || !_offer)
        return;
    // The task runs at once up to its first wait, so the phase has left Offer when this returns
    // and a second press is turned away above.
    QCoro::connect(_run(), this, [] {});
}

void UpdateDialogState::openPage() {
    QDesktopServices::openUrl(updatePageUrl());
}

void UpdateDialogState::closed() {
    _open = false;
}

QCoro::Task<> UpdateDialogState::_run() {
    // The dialog or the service may be destroyed during a wait, so both are watched; the offer is
    // copied so that installing uses what was downloaded.
    const QPointer<UpdateDialogState> self(this);
    const QPointer<AppUpdate> update = _update;
    const UpdateOffer offer = *_offer;
    _setPhase(Phase::Downloading);
    // Arguments are named locals: g++ 12 destroys temporaries inside co_await twice.
    std::function<void(double)> progress = [self](double fraction) {
        if (self)
            self->_progress(fraction);
    };
    UpdateOffer fetched = offer;
    const DownloadOutcome outcome =
        co_await update->download(std::move(fetched), std::move(progress));
    if (!self || !self->_open || !update)
        co_return;
    if (!outcome.folder) {
        _fail(outcome.error);
        co_return;
    }
    _setPhase(Phase::Installing);
    co_await QCoro::sleepFor(900ms);
    if (!self || !update)
        co_return;
    UpdateOffer installed = offer;
    QString folder = *outcome.folder;
    // An empty reason: the installer runs and the program is ending. Any other: a step failed
    // and nothing changed, so the dialog must offer its way out again.
    const QString error = co_await update->applyAndRestart(std::move(installed), std::move(folder));
    if (self && !error.isEmpty())
        _fail(error);
}

void UpdateDialogState::_fail(const QString& error) {
    qCWarning(lcUpdate, "[UPDATE] failed: %s", qUtf8Printable(error));
    // Stored before the phase changes, because the signal that makes screens read the reason comes
    // from _setPhase.
    _reason = error;
    _setPhase(Phase::Failed);
}

void UpdateDialogState::_setPhase(Phase phase) {
    if (_phase == phase)
        return;
    _phase = phase;
    Q_EMIT changed();
}

void UpdateDialogState::_progress(double fraction) {
    // Rounding down keeps 100 for a full download: 0.999 gives 99. Reports that fall on the same
    // percent end below without a signal.
    const int p = std::clamp(static_cast<int>(std::floor(fraction * 100)), 0, 100);
    if (p == _percent || !_open)
        return;
    _percent = p;
    Q_EMIT changed();
}

} // namespace velmora
