/*
 * Plays a scripted Bluetooth scan to the finder window and photographs three moments of it: the
 * list, one tracked device and the end. Each look gets a new fake central with a scanner over it,
 * driven by the fixture's timers, so the readings are the same in each picture set. The script has
 * to run in order, since tracking needs a device already advertised and the last picture relies on
 * the time added up before it.
 */
#include "bluetooth_finder/finder_fixture.h"
#include "shots/shots_directory.h"

#include <QDir>

namespace velk::test {
namespace {

// The finder's list, a tracked device and the end of a scan in light, dark and right to left.
class FinderShots : public FinderTest {
protected:
    void shoot(const QString& name)
    {
        drainEvents();
        // The height follows the content at a width of 420, through height for width where the
        // window supports it and the size hint otherwise. Events are drained before measuring and
        // again after the resize, so neither works on a stale layout.
        const int height =
            window->hasHeightForWidth() ? window->heightForWidth(420) : window->sizeHint().height();
        window->resize(420, height);
        drainEvents();
        window->grab().save(QDir(m_dir).filePath(name + u".png"_qs));
    }

    QString m_dir = shotsDirectory(QStringLiteral("bluetooth_finder"));
};

TEST_F(FinderShots, ListAndTargetInLightDarkAndRightToLeft)
{
    const struct {
        const char* name;
        Brightness brightness;
        const char* locale;
    } looks[] = {{"light", Brightness::light, "en"},
                 {"dark", Brightness::dark, "en"},
                 {"rtl", Brightness::light, "ar"}};
    for (const auto& look : looks) {
        ThemeContext::instance().apply(look.brightness);
        Localization::instance().setLocale(LocaleTag(QString::fromUtf8(look.locale)));
        central = std::make_shared<FakeBleCentral>();
        // The scanner is built over the new central before the window opens, so no device of the
        // previous look is carried over.
        scanner = BluetoothFinderScanner::over(central, timers);
        open();
        window->setLayoutDirection(Localization::instance().layoutDirection());
        window->setPalette(QApplication::palette());
        window->setAutoFillBackground(true);
        // The four devices differ on purpose: a plain name, one long enough to wrap, none at all,
        // and one containing markup characters.
        central->advertise(u"AA:01"_qs, -58, u"Running watch"_qs, {bleShortUuid(0x180D)});
        central->advertise(u"AA:02"_qs, -71,
                           u"Living room speaker with a very long advertised name that wraps"_qs,
                           {bleShortUuid(0x184E)});
        central->advertise(u"AA:03"_qs, -88, std::nullopt, {bleShortUuid(0x1812)});
        central->advertise(u"AA:04"_qs, -64, u"<b>x</b>"_qs);
        seconds(10);
        central->advertise(u"AA:01"_qs, -60);
        central->advertise(u"AA:02"_qs, -73);
        seconds(1);
        shoot(QString::fromUtf8(look.name) + u"-list"_qs);
        finder->track(u"AA:01"_qs);
        // The signal climbs from -62 to -53, so the tracked device is shown while it gets
        // stronger.
        for (int rssi : {-62, -61, -60, -55, -54, -53})
            central->advertise(u"AA:01"_qs, rssi);
        seconds(2);
        shoot(QString::fromUtf8(look.name) + u"-target"_qs);
        // The steps add up: 10 and 1 before the list, 2 more before the target, and 44 here make
        // 57 seconds in this look.
        seconds(44);
        shoot(QString::fromUtf8(look.name) + u"-ended"_qs);
        window.reset();
        drainEvents();
    }
    ThemeContext::instance().apply(Brightness::light);
    Localization::instance().setLocale(LocaleTag(u"en"_qs));
}

} // namespace
} // namespace velk::test
