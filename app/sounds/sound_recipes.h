#pragma once

#include "sound_buffer.h"

// The recipe of each built-in sound; every call renders a fresh, identical buffer.
namespace velmora::detail {

Buf renderYelp();
Buf renderWail();
Buf renderHilo();
Buf renderBeeps();
Buf renderKlaxon();
Buf renderRising();
Buf renderPulse();
Buf renderTriple();
Buf renderDingdong();
Buf renderChime3();
Buf renderSonar();
Buf renderTwobell();
Buf renderSoftchimes();
Buf renderMarimba();
Buf renderMusicbox();
Buf renderKalimba();
Buf renderToll();
Buf renderHarp();
Buf renderWindchimes();
Buf renderSwell();

} // namespace velmora::detail
