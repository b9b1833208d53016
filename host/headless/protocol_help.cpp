/*
 * Holds the usage text as one constant string. The switches, command words, argument rules and
 * JSON keys it describes are implemented elsewhere, among them in launchModeOf, parseCommand,
 * healthJson, selfTestStatus and runProvisionCheck. Nothing ties them to this text at compile
 * time, so a change on either side has to be carried over by hand.
 */
#include "protocol_help.h"

namespace velmora {

// Needs no application object, and main relies on that: it prints the text for --help before one
// is made. QStringLiteral stores the characters in the program itself, so a call does not build
// the string anew. main writes it with fputs, which adds no newline; the line break before the
// closing delimiter is what ends the last line.
QString protocolHelp() {
    // The raw string keeps line breaks, blanks and quotes as typed, so the columns here are the
    // columns the reader sees. It ends at the first closing parenthesis directly followed by a
    // double quote; a text containing that pair would need a delimiter of its own. The command
    // section mirrors withArgument: port has the same limits of 1 and 65535, a bare "targets"
    // yields the empty list that clears them, and drill takes just the two lower-case words.
    return QStringLiteral(R"(Usage: sondrel [--headless | --provision FILE | --help]

Velmora, a silent panic alarm. Without options it opens its window.

  --help       print this text and exit
  --headless   run without a window and without a display: one command per line (UTF-8) on
               standard input, one JSON object per line on standard output, diagnostics on
               standard error
  --provision FILE check a provisioning file: print what it would apply, one line a field,
               and exit 0, or print its errors and exit 2; nothing is changed

Environment:
  PANIC_DATA_DIR   data folder (settings.json, history.json, sounds)
  PANIC_SILENT=1   no alarm sound
  VELMORA_PROVISION_FILE  the provisioning file (default /etc/velmora/provision.json)

A configured device broadcasts to every network it is on: try it inside a network namespace.

Commands (headless):
  name TEXT        set this device's name (the rest of the line)
  location TEXT    set this device's location (the rest of the line)
  new-facility     start a new facility with a fresh code
  join CODE        join a facility (code in display or normal form)
  port N           UDP port of the mesh (1-65535); the transport restarts
  targets A,B      extra unicast targets, separated by commas or spaces; empty clears them
  drill on|off     alarms raised here are drills, or not
  raise            raise an alarm (needs name, location and a facility)
  clear ID         clear an alarm for everybody
  mute ID          silence an active alarm on this device only
  status           this device's state
  selftest         test this computer alone: the alarm sound and screen for 3 s, then all
                   given back; nothing is sent to the mesh or the relay
  help             print this text on standard error
  quit             end the program (exit code 0); end of input is quit too
Blank lines are ignored. Commands run one at a time, in order.

Answers, one per command, in the order of the commands:
  {"reply":"<command word>"}
    new-facility adds "code" (display form); raise adds "id" (the alarm id);
    selftest answers as the test starts (refused while one runs or an alarm is active);
    status adds "deviceId", "configured", "name", "location", "port",
      "peers": [{"id","name","location","online"}],
      "remotes": [{"id","name","location","platform"}],
      "alarms": [{"id","originId","originName","originLocation","drill","mine","muted",
                  "acks":[{"device","name"}]}],
      "clockWarning",
      "health": [{"id","state","text"}] (as in the "health" event; status runs the checks first),
      "selfTest": {"at","sound","screen","restored"} (the last self-test, or null),
      and with a provisioning file "provision": {"revision","locked",["error"]}
  {"error":"<text>"}   a bad command or argument; nothing was changed

Events, each as it happens:
  {"event":"started","deviceId","configured","port"}            first of all
  {"event":"peer","id","name","location","online"}    a peer first heard, renamed, moved,
                                                      or gone on- or offline
  {"event":"remote","id","name","location","platform"}
                                                      a device that the relay knows, not heard
                                                      here, listed first or changed
  {"event":"alarm","id","originId","originName","originLocation","drill","mine"}
                                                      an alarm became active here
  {"event":"ack","alarm","device","name"}             a device's first acknowledgement
  {"event":"cleared","id","by"}                       an active alarm ended; "by" is the
                                                      clearer's name (empty after a change
                                                      of facility)
  {"event":"clockWarning","on"}                       the clock warning turned on or off
  {"event":"health","checks":[{"id","state","text"}]}
                                                      the self-checks changed (they run at the
                                                      start, after a settings change and every
                                                      30 s); ids in this order: port, network,
                                                      heard, sound, soundFile, relay, clock,
                                                      autostart; states ok, warning, fault, or
                                                      none where a check does not apply here
  {"event":"host","method","args"}                    a call from the app to the host
)");
}

} // namespace velmora
