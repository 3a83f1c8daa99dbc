#pragma once

#include "features/wisdom/domain/wisdom_text.h"

#include <QList>

namespace velk {

// The everyday reflection of hexagram `number` (King Wen), written for this app from the
// hexagram's imagery; throws WisdomRangeError outside 1 to 64.
const BilingualText& ichingReflection(int number);
// All 64, index = number − 1.
const QList<BilingualText>& ichingReflections();

} // namespace velk
