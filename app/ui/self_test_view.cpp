/*
 * Turns a SelfTest and the chosen language into the texts a screen shows, built anew on each read,
 * with changed telling bound screens to read again.
 */
#include "ui/self_test_view.h"

#include "health/health_texts.h"
#include "ui/watched_service.h"

namespace velmora {

void SelfTestView::setTest(SelfTest* test) {
    if (rewatch(_test, test, &SelfTest::changed, this, &SelfTestView::changed))
        Q_EMIT changed();
}

void SelfTestView::setStrings(const Strings& strings) {
    // Only the language of the strings matters here, so values with the same spanish() count as
    // equal.
    if (strings.spanish() == _strings.spanish())
        return;
    _strings = strings;
    Q_EMIT changed();
}

QString SelfTestView::button() const {
    return selfTestButton(_strings.spanish());
}

QString SelfTestView::banner() const {
    return selfTestBanner(_strings.spanish());
}

QString SelfTestView::lastLine() const {
    // No test and a test without a result read the same.
    if (!_test || !_test->last())
        return selfTestNever(_strings.spanish());
    const SelfTestRecord& r = *_test->last();
    return selfTestLine(r.at, r.sound, r.screen, r.restored, _strings.spanish());
}

void SelfTestView::start() {
    if (_test)
        (void)_test->start(); // refused while one runs or an alarm is active: nothing to show
}

} // namespace velmora
