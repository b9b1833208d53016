#pragma once

#include <QQuickWindow>

#include <functional>

namespace velmora {

class AppUpdate;
class HealthMonitor;
class SelfTest;
class MeshService;
class Settings;
class SoundPreview;

// Starts registering the icon font on a worker: it costs milliseconds of fontconfig work, which
// then overlaps the rest of the start. showRoot waits for it, and starts it when nobody did.
void prepareIconFont();

// Loads the app root over the whole window and keeps `onResume` running on every return to
// the foreground; the home screen offers `update`'s new builds when there is one and shows
// `health`'s checks and the `selfTest` when given. Returns false when the root cannot load.
[[nodiscard]] bool showRoot(QQuickWindow& window, Settings& settings, MeshService& mesh,
                            SoundPreview& preview, std::function<void()> onResume,
                            AppUpdate* update = nullptr, HealthMonitor* health = nullptr,
                            SelfTest* selfTest = nullptr);

} // namespace velmora
