#pragma once

#include <QString>

#include <vector>

namespace velmora {

enum class SoundMood { urgent, steady, calm };

// One built-in alarm sound as people see it: its id, its name in each language and its mood.
struct SoundEntry {
    QString id;
    QString displayName; // English
    QString spanishName; // empty: shown with displayName
    SoundMood mood;
};

// The id of the sound a device plays until someone picks another, and in place of an unknown one.
QString defaultSoundId();
// The 20 sounds, in the order the picker lists them; built on first use.
const std::vector<SoundEntry>& soundCatalogue();
// The entry with that id, or the default sound's when none has it.
const SoundEntry& catalogueEntry(const QString& id);
// The Spanish name of the built-in sound with that id; empty when no sound has the id.
QString spanishSoundName(const QString& id);

} // namespace velmora
