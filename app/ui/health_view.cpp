/*
 * Translates the monitor's checks into words, colours and icons for the screens. Nothing is
 * cached: the getters ask the monitor again on each read, and its change signal is passed straight
 * on as this object's own. The headline values follow the worst check, while the rows show each
 * check by itself, using the same colour and icon tables.
 */
#include "ui/health_view.h"

#include "health/health_texts.h"
#include "ui/watched_service.h"

namespace velmora {

void HealthView::setMonitor(HealthMonitor* monitor) {
    if (rewatch(_monitor, monitor, &HealthMonitor::changed, this, &HealthView::changed))
        Q_EMIT changed();
}

void HealthView::setStrings(const Strings& strings) {
    // Only the language is compared, because it is all that the texts here take from the strings.
    // Output that uses anything else from them would need a wider comparison, or it would go
    // stale.
    if (strings.spanish() == _strings.spanish())
        return;
    _strings = strings;
    Q_EMIT changed();
}

QList<HealthCheck> HealthView::_checks() const {
    return _monitor ? _monitor->checks() : QList<HealthCheck>{};
}

// When worstCheck finds nothing, the level is "ok"; color() and icon() fall back to the same
// state, so the three agree. A worst check in the warning state gives "warning", orange and the
// warning icon.
QString HealthView::level() const {
    const auto worst = worstCheck(_checks());
    return QString::fromLatin1(worst ? healthStateName(worst->state) : "ok");
}

QString HealthView::summary() const {
    return healthSummary(_checks(), _strings.spanish());
}

QColor HealthView::colorOf(HealthState state) {
    // No default case, so compilers can warn when a new state is not handled. The return after the
    // switch covers values outside the enum and matches `none`; iconOf is built the same way.
    switch (state) {
    case HealthState::none:
        return QColor(0x9E, 0x9E, 0x9E);
    case HealthState::ok:
        return QColor(0x66, 0xBB, 0x6A);
    case HealthState::warning:
        return QColor(0xFF, 0xA7, 0x26);
    case HealthState::fault:
        return QColor(0xEF, 0x53, 0x50);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

// Material Icons ligatures.
QString HealthView::iconOf(HealthState state) {
    switch (state) {
    case HealthState::none:
        return QStringLiteral("remove_circle_outline");
    case HealthState::ok:
        return QStringLiteral("check_circle");
    case HealthState::warning:
        return QStringLiteral("warning");
    case HealthState::fault:
        return QStringLiteral("error");
    }
    return QStringLiteral("remove_circle_outline");
}

QColor HealthView::color() const {
    const auto worst = worstCheck(_checks());
    return colorOf(worst ? worst->state : HealthState::ok);
}

QString HealthView::icon() const {
    const auto worst = worstCheck(_checks());
    return iconOf(worst ? worst->state : HealthState::ok);
}

// Id and state are passed as names, not enum numbers, so QML does not depend on the order of the
// enums. The map keys are what the delegates read and must change together with them.
QVariantList HealthView::rows() const {
    QVariantList rows;
    const bool es = _strings.spanish();
    for (const HealthCheck& check : _checks()) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), QString::fromLatin1(healthIdName(check.id))},
            {QStringLiteral("state"), QString::fromLatin1(healthStateName(check.state))},
            {QStringLiteral("icon"), iconOf(check.state)},
            {QStringLiteral("color"), colorOf(check.state)},
            {QStringLiteral("text"), healthText(check, es)},
            {QStringLiteral("advice"), healthAdvice(check, es)},
        });
    }
    return rows;
}

QString HealthView::title() const {
    return healthTitle(_strings.spanish());
}

} // namespace velmora
