/*
 * Collects the desktop's dark mode, contrast, motion, text scale and clock format, and announces
 * when the effective values change. A reader chosen at compile time fills the system values at
 * construction; on Windows and Linux it also follows later changes. The values handed out are the
 * system's, overlaid first by the environment's overrides and then by those set for tests. Both
 * setters compare the effective values before and after, so a change hidden behind an override
 * emits nothing.
 */
#include "core/design/platform_appearance.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#if defined(Q_OS_WIN)
#include <QAbstractNativeEventFilter>
#include <QSettings>
#include <qt_windows.h>
#elif defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>
#endif

namespace velk {

namespace {

bool localeUses24Hour()
{
    // Qt marks a 12-hour format with an AM/PM field: "h:mm AP" contains an "a", while "HH:mm" does
    // not.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    return !format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

bool paletteLooksDark()
{
    // Dark means a window background darker than its text: lightness 30 under 220 is dark, and
    // equal values count as light.
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace

#if defined(Q_OS_WIN)

// Windows keeps these in the registry and the system parameters; WM_SETTINGCHANGE says when they change.
class PlatformAppearanceReader : public QAbstractNativeEventFilter {
public:
    static PlatformAppearance::Values read()
    {
        PlatformAppearance::Values v;
        const QSettings personalize(
            QStringLiteral(
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
            QSettings::NativeFormat);
        // The setting is inverted, 0 meaning dark. A missing value reads as 1 and so as light.
        v.darkMode = personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
        HIGHCONTRASTW contrast{};
        // The call requires the structure's size to be filled in beforehand. If it fails, the
        // field keeps its default.
        contrast.cbSize = sizeof(contrast);
        if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0))
            v.highContrast = (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
        // Also inverted: animations switched off mean reduced motion.
        BOOL animations = TRUE;
        if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
            v.reducedMotion = !animations;
        const QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                      QSettings::NativeFormat);
        const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt();
        // 150 percent gives 1.5. A value outside 100 to 225 is discarded for 1.0 rather than
        // clamped, so 300 gives 1.0.
        v.textScale = percent >= 100 && percent <= 225 ? percent / 100.0 : 1.0;
        // Windows writes "H" for 24-hour and "h" for 12-hour clocks, so the search must stay
        // case-sensitive.
        wchar_t format[80] = {};
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80) > 0)
            v.use24HourFormat = QString::fromWCharArray(format).contains(QLatin1Char('H'));
        else
            v.use24HourFormat = localeUses24Hour();
        return v;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The message pointer is a MSG just for this event type, so the check must come before the
        // cast. The settings are then read again as a whole, and setSystem stays silent if nothing
        // effective changed.
        if (type == "windows_generic_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            if (msg->message == WM_SETTINGCHANGE || msg->message == WM_THEMECHANGED)
                PlatformAppearance::instance().setSystem(read());
        }
        // False passes the message on, so Qt still handles it.
        return false;
    }
};

void PlatformAppearance::readSystem()
{
    // Assigned directly rather than through setSystem, because this runs inside the constructor,
    // while instance() is still creating the object.
    m_system = PlatformAppearanceReader::read();
    // The static makes the installation happen once, however often this is called.
    static PlatformAppearanceReader* filter = [] {
        auto* f = new PlatformAppearanceReader;
        QCoreApplication::instance()->installNativeEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

#elif defined(Q_OS_LINUX)

// The desktop settings portal answers for GNOME, KDE and the others; asked without waiting, and
// followed through its SettingChanged signal. Without a session bus the first guesses stay.
class PlatformAppearanceReader : public QObject {
    Q_OBJECT
public:
    explicit PlatformAppearanceReader(QObject* parent) : QObject(parent)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Subscribed before the first questions are sent, so that a change made while they are
        // under way is not missed.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        ask(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
        ask(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"));
        ask(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"));
        ask(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"));
        ask(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("clock-format"));
    }

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        take(group, key, value.variant());
    }

private:
    inline static const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

    // Sends one question and returns at once. Answers may arrive in any order, which does no harm
    // because take() changes one field at a time.
    void ask(const QString& group, const QString& key)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << group << key;
        // Waits at most 2000 ms. The watcher is a child of the reader, so it goes with it if no
        // answer has come by then.
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
            // Deletion is deferred because the watcher is still emitting the signal being handled.
            watcher->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *watcher;
            // An error, including a timeout, leaves the field as it was, be it a guess or an
            // earlier answer.
            if (reply.isError())
                return;
            QVariant value = reply.value().variant();
            // Read wraps the value in one more variant.
            if (value.canConvert<QDBusVariant>())
                value = value.value<QDBusVariant>().variant();
            take(group, key, value);
        });
    }

    // Translates one desktop setting into one field and ignores unknown keys. For the portal's
    // colour scheme 1 means a preference for dark, so both "no preference" and "light" turn dark
    // mode off, replacing the palette's guess. For the clock, anything but "12h" counts as
    // 24-hour.
    void take(const QString& group, const QString& key, const QVariant& value)
    {
        PlatformAppearance& appearance = PlatformAppearance::instance();
        // Starts from the system values, not values(), which would write the overrides into them
        // for good.
        PlatformAppearance::Values v = appearance.m_system;
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            v.darkMode = value.toUInt() == 1;
        else if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast"))
            v.highContrast = value.toUInt() == 1;
        else if (key == QLatin1String("enable-animations"))
            v.reducedMotion = !value.toBool();
        else if (key == QLatin1String("text-scaling-factor")) {
            const double scale = value.toDouble();
            // A value that is no number converts to 0, falls outside the range and gives 1.0, as
            // does a scale of 4.
            v.textScale = scale >= 0.5 && scale <= 3.0 ? scale : 1.0;
        } else if (key == QLatin1String("clock-format"))
            v.use24HourFormat = value.toString() != QLatin1String("12h");
        else
            return;
        appearance.setSystem(v);
    }
};

void PlatformAppearance::readSystem()
{
    // Set directly, as instance() cannot return before the constructor ends. The reader's answers
    // go through instance(), which is ready by the time the event loop starts it.
    m_system.darkMode = paletteLooksDark();
    m_system.use24HourFormat = localeUses24Hour();
    // Connecting to the session bus blocks (and without a bus, starts one); the window's first frame
    // does not wait for it, and the palette's guess stands until the portal answers.
    QTimer::singleShot(0, this, [this] { new PlatformAppearanceReader(this); });
}

#else

class PlatformAppearanceReader {};

// Here the palette and the locale are the sole sources and nothing is watched; contrast, motion
// and text scale keep their defaults.
void PlatformAppearance::readSystem()
{
    m_system.darkMode = paletteLooksDark();
    m_system.use24HourFormat = localeUses24Hour();
}

#endif

PlatformAppearance::PlatformAppearance()
{
    // Read once, so changing the variable while the application runs has no effect. Unset, it
    // gives no overrides.
    m_environment = parseEnvironment(qEnvironmentVariable("VELK_APPEARANCE"));
    readSystem();
}

PlatformAppearance& PlatformAppearance::instance()
{
    // Created on first use and not deleted, so references stay valid through shutdown. The
    // application object must exist by then, since the system readers rely on it.
    static PlatformAppearance* appearance = new PlatformAppearance;
    return *appearance;
}

PlatformAppearance::Values PlatformAppearance::values() const
{
    Values v = m_system;
    // The order decides who wins: with dark from the environment and light from the tests, the
    // result is light. A field without an override lets the layer below show through.
    for (const Overrides* o : {&m_environment, &m_tests}) {
        if (o->darkMode)
            v.darkMode = *o->darkMode;
        if (o->highContrast)
            v.highContrast = *o->highContrast;
        if (o->reducedMotion)
            v.reducedMotion = *o->reducedMotion;
        if (o->textScale)
            v.textScale = *o->textScale;
        if (o->use24HourFormat)
            v.use24HourFormat = *o->use24HourFormat;
    }
    return v;
}

// Replaces the earlier test overrides as a whole, so passing an empty set removes them.
void PlatformAppearance::setOverrides(const Overrides& overrides)
{
    const Values before = values();
    m_tests = overrides;
    if (values() != before)
        emit changed();
}

// With dark mode forced by an override, a desktop switch from light to dark is stored but emits
// nothing; it shows once the override is removed.
void PlatformAppearance::setSystem(const Values& system)
{
    const Values before = values();
    m_system = system;
    if (values() != before)
        emit changed();
}

// Takes a comma-separated list such as "dark, 24h, text-scale=1.5", ignoring case and surrounding
// spaces. Unknown tokens are skipped, and of two that contradict each other the later wins, so
// "dark,light" gives light.
PlatformAppearance::Overrides PlatformAppearance::parseEnvironment(const QString& text)
{
    Overrides o;
    const QStringList tokens = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        token = token.trimmed().toLower();
        if (token == QLatin1String("dark"))
            o.darkMode = true;
        else if (token == QLatin1String("light"))
            o.darkMode = false;
        else if (token == QLatin1String("high-contrast"))
            o.highContrast = true;
        else if (token == QLatin1String("normal-contrast"))
            o.highContrast = false;
        else if (token == QLatin1String("reduced-motion"))
            o.reducedMotion = true;
        else if (token == QLatin1String("motion"))
            o.reducedMotion = false;
        else if (token == QLatin1String("24h"))
            o.use24HourFormat = true;
        else if (token == QLatin1String("12h"))
            o.use24HourFormat = false;
        else if (token.startsWith(QLatin1String("text-scale="))) {
            bool ok = false;
            // 11 is the length of "text-scale=". A number that is malformed or out of range sets
            // no override, so the system's own scale stays in force.
            const double scale = token.mid(11).toDouble(&ok);
            if (ok && scale >= 0.5 && scale <= 3.0)
                o.textScale = scale;
        }
    }
    return o;
}

} // namespace velk

#if defined(Q_OS_LINUX) && !defined(Q_OS_WIN)
#include "platform_appearance.moc"
#endif
