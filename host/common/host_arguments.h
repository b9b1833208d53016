#pragma once

#include "engine/encodable_value.h"

#include <string>

namespace velmora {

// How the host reads a call's arguments. A value of the wrong type counts as missing, and so
// does every key when the arguments are not a map.

// "volume" when it is a real number from 0.3 to 1.0; else full volume. An integer is not real.
float volumeArgument(const EncodableValue& arguments);
// "soundPath" when it is a string; else the empty path.
std::string soundPathArgument(const EncodableValue& arguments);
// "enabled" when it is a boolean; else false.
bool enabledArgument(const EncodableValue& arguments);
// "port" when it is an integer from 1 to 65535; else 0.
int portArgument(const EncodableValue& arguments);

} // namespace velmora
