#pragma once

#include "catalogue/sound_catalogue.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <chrono>

namespace velmora {

// Every text the user sees, in Spanish or in English. An immutable value: two instances with
// the same flag are interchangeable. Plain texts are CONSTANT properties so screens can bind
// to them; formatted texts are methods.
class Strings {
    Q_GADGET
    Q_PROPERTY(bool spanish READ spanish CONSTANT)
    Q_PROPERTY(QString appTitle READ appTitle CONSTANT)
    Q_PROPERTY(QString alarmHeadline READ alarmHeadline CONSTANT)
    Q_PROPERTY(QString mute READ mute CONSTANT)
    Q_PROPERTY(QString muteHere READ muteHere CONSTANT)
    Q_PROPERTY(QString clear READ clear CONSTANT)
    Q_PROPERTY(QString clearSub READ clearSub CONSTANT)
    Q_PROPERTY(QString alarmSent READ alarmSent CONSTANT)
    Q_PROPERTY(QString drillBanner READ drillBanner CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString hold3s READ hold3s CONSTANT)
    Q_PROPERTY(QString notAckedYet READ notAckedYet CONSTANT)
    Q_PROPERTY(QString drillHeadline READ drillHeadline CONSTANT)
    Q_PROPERTY(QString drillNotReal READ drillNotReal CONSTANT)
    Q_PROPERTY(QString offlineMark READ offlineMark CONSTANT)
    Q_PROPERTY(QString alarmButton READ alarmButton CONSTANT)
    Q_PROPERTY(QString drillButton READ drillButton CONSTANT)
    Q_PROPERTY(QString hold1s READ hold1s CONSTANT)
    Q_PROPERTY(QString clockWarning READ clockWarning CONSTANT)
    Q_PROPERTY(QString waiting READ waiting CONSTANT)
    Q_PROPERTY(QString noDevices READ noDevices CONSTANT)
    Q_PROPERTY(QString historyTitle READ historyTitle CONSTANT)
    Q_PROPERTY(QString unnamed READ unnamed CONSTANT)
    Q_PROPERTY(QString remoteLive READ remoteLive CONSTANT)
    Q_PROPERTY(QString remotePush READ remotePush CONSTANT)
    Q_PROPERTY(QString remoteOff READ remoteOff CONSTANT)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)
    Q_PROPERTY(QString setupTitle READ setupTitle CONSTANT)
    Q_PROPERTY(QString previewCaption READ previewCaption CONSTANT)
    Q_PROPERTY(QString previewNoLocation READ previewNoLocation CONSTANT)
    Q_PROPERTY(QString previewNoName READ previewNoName CONSTANT)
    Q_PROPERTY(QString location READ location CONSTANT)
    Q_PROPERTY(QString locationHint READ locationHint CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
    Q_PROPERTY(QString deviceNameHint READ deviceNameHint CONSTANT)
    Q_PROPERTY(QString save READ save CONSTANT)
    Q_PROPERTY(QString saved READ saved CONSTANT)
    Q_PROPERTY(QString facilityTitle READ facilityTitle CONSTANT)
    Q_PROPERTY(QString facilityNew READ facilityNew CONSTANT)
    Q_PROPERTY(QString facilityNewSub READ facilityNewSub CONSTANT)
    Q_PROPERTY(QString facilityJoin READ facilityJoin CONSTANT)
    Q_PROPERTY(QString facilityJoinSub READ facilityJoinSub CONSTANT)
    Q_PROPERTY(QString facilityCodeBad READ facilityCodeBad CONSTANT)
    Q_PROPERTY(QString startButton READ startButton CONSTANT)
    Q_PROPERTY(QString secFacility READ secFacility CONSTANT)
    Q_PROPERTY(QString secSound READ secSound CONSTANT)
    Q_PROPERTY(QString alarmSound READ alarmSound CONSTANT)
    Q_PROPERTY(QString alarmSoundSub READ alarmSoundSub CONSTANT)
    Q_PROPERTY(QString volume READ volume CONSTANT)
    Q_PROPERTY(QString volumeSub READ volumeSub CONSTANT)
    Q_PROPERTY(QString test READ test CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
    Q_PROPERTY(QString drillMode READ drillMode CONSTANT)
    Q_PROPERTY(QString drillModeSub READ drillModeSub CONSTANT)
    Q_PROPERTY(QString secComputer READ secComputer CONSTANT)
    Q_PROPERTY(QString startWindows READ startWindows CONSTANT)
    Q_PROPERTY(QString summaryAutostartOn READ summaryAutostartOn CONSTANT)
    Q_PROPERTY(QString summaryAutostartOff READ summaryAutostartOff CONSTANT)
    Q_PROPERTY(QString quit READ quit CONSTANT)
    Q_PROPERTY(QString advanced READ advanced CONSTANT)
    Q_PROPERTY(QString port READ port CONSTANT)
    Q_PROPERTY(QString portHint READ portHint CONSTANT)
    Q_PROPERTY(QString portBad READ portBad CONSTANT)
    Q_PROPERTY(QString targets READ targets CONSTANT)
    Q_PROPERTY(QString targetsHint READ targetsHint CONSTANT)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(QString historySub READ historySub CONSTANT)
    Q_PROPERTY(QString privacyTitle READ privacyTitle CONSTANT)
    Q_PROPERTY(QString privacyPage READ privacyPage CONSTANT)
    Q_PROPERTY(QString facilityCodeLabel READ facilityCodeLabel CONSTANT)
    Q_PROPERTY(QString facilitySub READ facilitySub CONSTANT)
    Q_PROPERTY(QString facilityScanHint READ facilityScanHint CONSTANT)
    Q_PROPERTY(QString facilityCopy READ facilityCopy CONSTANT)
    Q_PROPERTY(QString facilityRenew READ facilityRenew CONSTANT)
    Q_PROPERTY(QString facilityJoinOther READ facilityJoinOther CONSTANT)
    Q_PROPERTY(QString facilityRenewAsk READ facilityRenewAsk CONSTANT)
    Q_PROPERTY(QString facilityRenewAskBody READ facilityRenewAskBody CONSTANT)
    Q_PROPERTY(QString facilityJoinAsk READ facilityJoinAsk CONSTANT)
    Q_PROPERTY(QString facilityJoinYes READ facilityJoinYes CONSTANT)
    Q_PROPERTY(QString historyEmpty READ historyEmpty CONSTANT)
    Q_PROPERTY(QString historyFromHere READ historyFromHere CONSTANT)
    Q_PROPERTY(QString historyNoClear READ historyNoClear CONSTANT)
    Q_PROPERTY(QString updateTitle READ updateTitle CONSTANT)
    Q_PROPERTY(QString updateChecked READ updateChecked CONSTANT)
    Q_PROPERTY(QString updateNow READ updateNow CONSTANT)
    Q_PROPERTY(QString updateOpenPage READ updateOpenPage CONSTANT)
    Q_PROPERTY(QString updateLater READ updateLater CONSTANT)
    Q_PROPERTY(QString updateInstalling READ updateInstalling CONSTANT)
    Q_PROPERTY(QString updateFailed READ updateFailed CONSTANT)
    Q_PROPERTY(QString updateNotHere READ updateNotHere CONSTANT)
    // Set-up guards, confirmations and the names screen readers give controls.
    Q_PROPERTY(QString locationMissing READ locationMissing CONSTANT)
    Q_PROPERTY(QString nameMissing READ nameMissing CONSTANT)
    Q_PROPERTY(QString startWithComputer READ startWithComputer CONSTANT)
    Q_PROPERTY(QString quitAsk READ quitAsk CONSTANT)
    Q_PROPERTY(QString quitAskBody READ quitAskBody CONSTANT)
    Q_PROPERTY(QString quitYes READ quitYes CONSTANT)
    Q_PROPERTY(QString joinUnheard READ joinUnheard CONSTANT)
    Q_PROPERTY(QString managedByAdmin READ managedByAdmin CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString languageEnglish READ languageEnglish CONSTANT)
    Q_PROPERTY(QString languageSpanish READ languageSpanish CONSTANT)
    Q_PROPERTY(QString facilityQrName READ facilityQrName CONSTANT)

public:
    // English.
    constexpr Strings() = default;
    // Explicit, so a stray bool cannot turn into a Strings by itself. Strings(true) is Spanish;
    // Strings(false) equals the default instance.
    constexpr explicit Strings(bool spanish) : _spanish(spanish) {}

    // Spanish only for exactly "es"; anything else ("ES", "es-MX", "") gives English.
    static Strings forLanguage(const QString& code);

    // Also exposed as a property, for screens that must choose something other than a text by
    // language.
    constexpr bool spanish() const { return _spanish; }
    // Compares the flag, the sole member: Strings() == Strings(false) holds. A member added later
    // joins the comparison by itself.
    bool operator==(const Strings&) const = default;

    // Plain texts.
    QString appTitle() const;
    QString alarmHeadline() const;
    QString mute() const;
    QString muteHere() const;
    QString clear() const;
    QString clearSub() const;
    QString alarmSent() const;
    QString drillBanner() const;
    QString cancel() const;
    QString hold3s() const;
    // Heads the expected devices that have not acknowledged an alarm sent from here.
    QString notAckedYet() const;
    QString drillHeadline() const;
    QString drillNotReal() const;
    QString offlineMark() const;
    QString alarmButton() const;
    QString drillButton() const;
    QString hold1s() const;
    QString clockWarning() const;
    QString waiting() const;
    QString noDevices() const;
    QString historyTitle() const;
    QString unnamed() const;
    QString remoteLive() const;
    QString remotePush() const;
    QString remoteOff() const;
    QString settingsTitle() const;
    QString setupTitle() const;
    QString previewCaption() const;
    QString previewNoLocation() const;
    QString previewNoName() const;
    QString location() const;
    QString locationHint() const;
    QString deviceName() const;
    QString deviceNameHint() const;
    QString save() const;
    QString saved() const;
    // A change the store did not keep, with the store's reason.
    QString notSaved(const QString& reason) const;
    QString facilityTitle() const;
    QString facilityNew() const;
    QString facilityNewSub() const;
    QString facilityJoin() const;
    QString facilityJoinSub() const;
    QString facilityCodeBad() const;
    QString startButton() const;
    QString secFacility() const;
    QString secSound() const;
    QString alarmSound() const;
    QString alarmSoundSub() const;
    QString volume() const;
    QString volumeSub() const;
    QString test() const;
    QString stop() const;
    QString drillMode() const;
    QString drillModeSub() const;
    QString secComputer() const;
    QString startWindows() const;
    QString summaryAutostartOn() const;
    QString summaryAutostartOff() const;
    QString quit() const;
    QString advanced() const;
    QString port() const;
    QString portHint() const;
    // Under the port field when its text is no port at all.
    QString portBad() const;
    QString targets() const;
    QString targetsHint() const;
    QString deviceId() const;
    QString historySub() const;
    QString privacyTitle() const;
    // The privacy page's address as shown, without a scheme.
    QString privacyPage() const;
    QString facilityCodeLabel() const;
    QString facilitySub() const;
    QString facilityScanHint() const;
    QString facilityCopy() const;
    QString facilityRenew() const;
    QString facilityJoinOther() const;
    QString facilityRenewAsk() const;
    QString facilityRenewAskBody() const;
    QString facilityJoinAsk() const;
    QString facilityJoinYes() const;
    QString historyEmpty() const;
    QString historyFromHere() const;
    QString historyNoClear() const;
    QString updateTitle() const;
    QString updateChecked() const;
    QString updateNow() const;
    QString updateOpenPage() const;
    QString updateLater() const;
    QString updateInstalling() const;
    QString updateFailed() const;
    QString updateNotHere() const;
    // Set-up guards, confirmations and the names screen readers give controls.
    QString locationMissing() const;
    QString nameMissing() const;
    // The autostart switch where the platform is not Windows.
    QString startWithComputer() const;
    QString quitAsk() const;
    QString quitAskBody() const;
    QString quitYes() const;
    QString joinUnheard() const;
    // Under a setting that provision.json locks.
    QString managedByAdmin() const;
    QString back() const;
    QString languageEnglish() const;
    QString languageSpanish() const;
    QString facilityQrName() const;

    // Formatted texts. Numbers are written in plain decimal.
    Q_INVOKABLE QString from(const QString& name) const;
    Q_INVOKABLE QString alarmNotifTitle(const QString& place, bool drill) const;
    Q_INVOKABLE QString alsoActive(const QString& place, const QString& name) const;
    // Elapsed time is truncated toward zero; anything under a minute (negative included) is
    // shown in seconds.
    QString since(const QString& clock, std::chrono::milliseconds elapsed) const;
    // The noun stays plural even for a total of 1.
    Q_INVOKABLE QString receivedBy(int received, int total) const;
    // The clock arrives already written as hours and minutes.
    Q_INVOKABLE QString clearedByAt(const QString& name, const QString& clock) const;
    // lan: devices online on this network; remote: devices reachable through the relay.
    Q_INVOKABLE QString network(int lan, int remote) const;
    Q_INVOKABLE QString connected(int count) const;
    // Always plural: only shown from 2 days on.
    Q_INVOKABLE QString remoteQuiet(int days) const;
    Q_INVOKABLE QString portSummary(int port) const;
    // The name is shown as given; callers pass soundName().
    Q_INVOKABLE QString soundSummary(const QString& name, int percent, bool drill) const;
    // Spanish looks the id up and falls back to the English displayName.
    QString soundName(const SoundEntry& sound) const;
    QString moodLabel(SoundMood mood) const;
    QString moodBlurb(SoundMood mood) const;
    // The code arrives already in its display form.
    Q_INVOKABLE QString facilityJoinAskBody(const QString& code) const;
    Q_INVOKABLE QString historyAcks(int count) const;
    Q_INVOKABLE QString historyCleared(const QString& clock, const QString& by) const;
    Q_INVOKABLE QString updateDownloading(int percent) const;
    Q_INVOKABLE QString updateBody(const QString& version, int megabytes) const;
    // The extra targets that are neither an IPv4 address nor a host name, joined with ", ".
    Q_INVOKABLE QString targetsBad(const QString& targets) const;
    Q_INVOKABLE QString playSound(const QString& name) const;
    Q_INVOKABLE QString stopSound(const QString& name) const;

private:
    // Spanish comes first, English second. Both parameters have the same type, so swapped
    // arguments compile and show the wrong language. The views point at literals, which live as
    // long as the program; toString() copies the chosen one, so the returned QString owns its text
    // and each read of a property makes a new string.
    QString _pick(QStringView es, QStringView en) const { return (_spanish ? es : en).toString(); }

    // The default constructor sets nothing itself, so this initializer is what makes a default
    // instance English.
    bool _spanish = false;
};

} // namespace velmora
