// libFuzzer target for the zodiac tools' UTC offset text. An offset read lies from -12:00 to
// +14:00 and reads again from its own "+hh:mm" form.
#include "features/wisdom/domain/solar_zodiac.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, [](const QString& text) {
        const auto offset = velk::SolarZodiac::parseOffset(text);
        if (!offset)
            return;
        const int minutes = int(offset->count());
        velk::fuzz::check(minutes >= -12 * 60 && minutes <= 14 * 60, "an offset lies from -12:00 to +14:00");
        const QString written = QString(QChar(minutes < 0 ? u'-' : u'+')) +
                                QStringLiteral("%1:%2")
                                    .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                                    .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
        velk::fuzz::check(velk::SolarZodiac::parseOffset(written) == offset, "an offset reads back");
    });
    return 0;
}
