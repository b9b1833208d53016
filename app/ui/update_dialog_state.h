#pragma once

#include "settings/strings.h"
#include "update/app_update.h"
#include "update/update_offer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

// The archive's size in whole MB (1 048 576 bytes), halves away from zero.
int updateMegabytes(std::int64_t bytes);
// Where the download site's main page is.
QUrl updatePageUrl();

// One update dialog: the offer it was opened with (a newer one published meanwhile does not
// change it) and how far its download and installation have got.
class UpdateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, when the dialog opens; the offer of that moment is kept.
    Q_PROPERTY(velmora::AppUpdate* update READ update WRITE setUpdate NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool inPlace READ inPlace NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // Why the update failed, as the step that failed put it; empty before.
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool showsChecked READ showsChecked NOTIFY changed)
    // Only while installing the dialog has no way out: it takes a moment, and the program
    // ends. A download may take minutes, so Later closes the dialog and nothing is installed.
    Q_PROPERTY(bool hasActions READ hasActions NOTIFY changed)
    // The website beside Later, when the update cannot or did not go on here.
    Q_PROPERTY(bool offersPage READ offersPage NOTIFY changed)
    // "Update" when true, else "Open the website", beside "Later".
    Q_PROPERTY(bool offersUpdate READ offersUpdate NOTIFY changed)

public:
    enum class Phase { Offer, Downloading, Installing, Failed };
    Q_ENUM(Phase)

    using QObject::QObject;

    AppUpdate* update() const { return _update; }
    void setUpdate(AppUpdate* update);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    Phase phase() const { return _phase; }
    int percent() const { return _percent; }
    bool inPlace() const;
    QString title() const;
    QString body() const;
    QString reason() const { return _phase == Phase::Failed ? _reason : QString(); }
    bool showsProgress() const { return _phase == Phase::Downloading; }
    bool showsChecked() const { return _phase == Phase::Offer && inPlace(); }
    bool hasActions() const { return _phase != Phase::Installing; }
    bool offersPage() const {
        return _phase == Phase::Failed || (_phase == Phase::Offer && !inPlace());
    }
    bool offersUpdate() const { return _phase == Phase::Offer && inPlace(); }

    // Downloads the offer, then installs it and restarts; a failure shows in the dialog.
    Q_INVOKABLE void startUpdate();
    // Opens the download site in the browser; the dialog stays.
    Q_INVOKABLE void openPage();
    // The dialog has closed: a download still running installs nothing.
    Q_INVOKABLE void closed();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _run();
    void _fail(const QString& error);
    void _setPhase(Phase phase);
    void _progress(double fraction);

    QPointer<AppUpdate> _update;
    std::optional<UpdateOffer> _offer;
    Strings _strings;
    Phase _phase = Phase::Offer;
    int _percent = 0;
    QString _reason;
    bool _open = true;
    mutable std::optional<bool> _inPlace;
};

} // namespace velmora
