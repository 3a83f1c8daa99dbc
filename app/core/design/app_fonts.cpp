/*
 * Builds the ordered font family list for a UI language, reorders it for a text in one script, and
 * applies it to the whole application.
 */
#include "core/design/app_fonts.h"

#include <QApplication>
#include <QFont>

namespace velk {

QStringList appFontFamilies(const LocaleTag& locale)
{
    QStringList families{QStringLiteral("Noto Sans")};
    if (locale.language() == u"ja") {
        families << QStringLiteral("Noto Sans CJK JP");
    } else if (locale.language() == u"zh") {
        const QString& region = locale.region();
        // Either the script or the region is enough: zh-HK without a script still gets the TC
        // family, plain zh gets SC.
        const bool traditional =
            locale.script() == u"Hant" || region == u"TW" || region == u"HK" || region == u"MO";
        families << (traditional ? QStringLiteral("Noto Sans CJK TC") : QStringLiteral("Noto Sans CJK SC"));
    }
    families << QStringLiteral("Noto Sans Arabic") << QStringLiteral("Noto Sans Devanagari")
             << QStringLiteral("Noto Sans Bengali");
    return families;
}

QStringList appFontFamiliesForText(const QString& text, const QStringList& families)
{
    QString family;
    for (const QChar c : text) {
        // The first Devanagari or Bengali character decides; digits, spaces and other scripts
        // before it are skipped.
        if (c.script() == QChar::Script_Devanagari)
            family = QStringLiteral("Noto Sans Devanagari");
        else if (c.script() == QChar::Script_Bengali)
            family = QStringLiteral("Noto Sans Bengali");
        else
            continue;
        break;
    }
    if (family.isEmpty())
        return families;
    QStringList ordered{family};
    for (const QString& other : families) {
        // The chosen family moves to the front without appearing twice.
        if (other != family)
            ordered.append(other);
    }
    return ordered;
}

void applyAppFontFamilies(const LocaleTag& locale)
{
    if (!QCoreApplication::instance())
        return;
    QFont font = QApplication::font();
    const QStringList families = appFontFamilies(locale);
    // Setting the application font makes widgets update theirs, so an unchanged list stops here.
    if (font.families() == families)
        return;
    font.setFamilies(families);
    QApplication::setFont(font);
}

} // namespace velk
