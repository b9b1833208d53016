#pragma once

#include "health/health_check.h"

#include <QString>

namespace velmora {

// The one line a check shows, in Spanish or in English.
QString healthText(const HealthCheck& check, bool spanish);
// What to do about it; empty where nothing needs doing.
QString healthAdvice(const HealthCheck& check, bool spanish);
// The home screen's line: the all-clear, or the text of the first of the worst checks.
QString healthSummary(const QList<HealthCheck>& checks, bool spanish);
// The list's heading and the self-test's texts.
QString healthTitle(bool spanish);
QString selfTestButton(bool spanish);
QString selfTestBanner(bool spanish);
QString selfTestNever(bool spanish);
// "Last tested 2027-01-05 10:42: sound and screen OK", in local time.
QString selfTestLine(const QDateTime& at, bool sound, bool screen, bool restored, bool spanish);

} // namespace velmora
