#include "core/localization/qt_translations.h"

#include "core/localization/app_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace velk {
namespace {

// The one translator installed in the application; replaced on each language change.
QTranslator* g_qtTranslator = nullptr;

} // namespace

QStringList qtTranslationNames(const LocaleTag& locale)
{
    // Egyptian Arabic reads Qt's Arabic and Nigerian Pidgin Qt's English, like the rest of the toolkit.
    const LocaleTag toolkit = toolkitLocale(locale);
    const QString& language = toolkit.language();
    if (language.isEmpty() || language == u"en")
        return {};
    const QString prefix = QStringLiteral("qtbase_");
    QStringList names;
    if (language == u"zh") {
        // Qt names its Chinese files by region; Traditional falls back to Simplified like the catalog.
        const QString& region = toolkit.region();
        if (toolkit.script() == u"Hant" || region == u"TW" || region == u"HK" || region == u"MO")
            names << prefix + QStringLiteral("zh_TW");
        names << prefix + QStringLiteral("zh_CN");
        return names;
    }
    if (!toolkit.region().isEmpty())
        names << prefix + language + u'_' + toolkit.region();
    names << prefix + language;
    // Qt ships Portuguese as Brazilian only.
    if (language == u"pt" && toolkit.region() != u"BR")
        names << prefix + QStringLiteral("pt_BR");
    return names;
}

QString installQtTranslations(const LocaleTag& locale)
{
    if (!QCoreApplication::instance())
        return {};
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator;
        g_qtTranslator = nullptr;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : qtTranslationNames(locale)) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(name, folder)) {
            g_qtTranslator = translator.release();
            QCoreApplication::installTranslator(g_qtTranslator);
            return name;
        }
    }
    return {};
}

namespace toolkitTexts {
// The contexts are those of the qtbase files: the platform theme's button texts carry no mnemonic,
// QShortcut's key names and the file dialog's navigation tooltips are plain words.
QString ok()
{
    return QCoreApplication::translate("QPlatformTheme", "OK");
}
QString cancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}
QString close()
{
    return QCoreApplication::translate("QPlatformTheme", "Close");
}
QString undo()
{
    return QCoreApplication::translate("QShortcut", "Undo");
}
QString redo()
{
    return QCoreApplication::translate("QShortcut", "Redo");
}
QString cut()
{
    return QCoreApplication::translate("QShortcut", "Cut");
}
QString copy()
{
    return QCoreApplication::translate("QShortcut", "Copy");
}
QString paste()
{
    return QCoreApplication::translate("QShortcut", "Paste");
}
// The line edit's own, without a mnemonic.
QString selectAll()
{
    return QCoreApplication::translate("QLineEdit", "Select All");
}
QString back()
{
    return QCoreApplication::translate("QFileDialog", "Back");
}
QString clear()
{
    return QCoreApplication::translate("QShortcut", "Clear");
}
// QShortcut's "Delete" is the key's name, left untranslated in some files; the line edit's is the action.
QString remove()
{
    return QCoreApplication::translate("QLineEdit", "Delete");
}
QString menu()
{
    return QCoreApplication::translate("QMdiSubWindow", "Menu");
}
} // namespace toolkitTexts

} // namespace velk
