#pragma once

#include <QQuickWindow>

#include <functional>

namespace velmora {

class AppUpdate;
class MeshService;
class Settings;
class SoundPreview;

// Registers the app's icon font, once per process. Thread-safe: the start-up may run it on a
// worker while the window is made; `showRoot` runs it (or waits for it) otherwise.
void loadUiFonts();

// Loads the app root over the whole window and keeps `onResume` running on every return to
// the foreground; the home screen offers `update`'s new builds when there is one. Returns false
// when the root cannot load.
[[nodiscard]] bool showRoot(QQuickWindow& window, Settings& settings, MeshService& mesh,
                            SoundPreview& preview, std::function<void()> onResume,
                            AppUpdate* update = nullptr);

} // namespace velmora
