#pragma once

#include "sound_score.h"

// The recipe of each built-in sound; every call writes down the same score.
namespace velmora::detail {

Score scoreYelp();
Score scoreWail();
Score scoreHilo();
Score scoreBeeps();
Score scoreKlaxon();
Score scoreRising();
Score scorePulse();
Score scoreTriple();
Score scoreDingdong();
Score scoreChime3();
Score scoreSonar();
Score scoreTwobell();
Score scoreSoftchimes();
Score scoreMarimba();
Score scoreMusicbox();
Score scoreKalimba();
Score scoreToll();
Score scoreHarp();
Score scoreWindchimes();
Score scoreSwell();

} // namespace velmora::detail
