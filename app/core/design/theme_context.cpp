#include "core/design/theme_context.h"

#include "core/design/app_fonts.h"
#include "core/design/app_style_sheet.h"
#include "core/design/platform_appearance.h"
#include "core/design/sheet_rules.h"
#include "core/design/theme_cross_fade.h"
#include "core/design/theme_roots.h"
#include "core/localization/localization.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <memory>
#include <utility>

namespace velk {

namespace {

const char* const kScopeProperty = "velkThemeScope";
const char* const kSeeThroughScopeProperty = "velkThemeScopeSeeThrough";
// The generation a widget was last styled at, times two, plus one for a theme root (a widget that
// carries the theme's style sheet itself); split widgets only pass the change on to their children.
// Kept beside the widgets rather than as properties: every polish and show walks up the ancestors
// asking for them, and a property is looked up by name.
QHash<const QObject*, int>& themeMarks()
{
    static QHash<const QObject*, int> marks;
    return marks;
}

QSet<const QObject*>& inertWidgets()
{
    static QSet<const QObject*> inert;
    return inert;
}

void forgetWhenDestroyed(QWidget* widget)
{
    QObject::connect(widget, &QObject::destroyed, [](QObject* gone) {
        themeMarks().remove(gone);
        inertWidgets().remove(gone);
    });
}

void setThemeMark(QWidget* widget, int mark)
{
    auto it = themeMarks().find(widget);
    if (it == themeMarks().end()) {
        if (!inertWidgets().contains(widget))
            forgetWhenDestroyed(widget);
        themeMarks().insert(widget, mark);
    } else {
        *it = mark;
    }
}

int themeMark(const QWidget* widget)
{
    return themeMarks().value(widget, -1);
}

// The sheet the theme put on a root, to tell it from one the screen set itself since.
const char* const kSheetProperty = "velkThemeSheet";
// What a screen set on a widget itself, kept after the theme's rules on it so that it still outranks them.
const char* const kScreenSheetProperty = "velkScreenSheet";

bool carriesThemeSheet(const QWidget* widget)
{
    return !widget->styleSheet().isEmpty() &&
           widget->styleSheet() == widget->property(kSheetProperty).toString();
}

bool isScopeRoot(const QWidget* widget)
{
    return widget->property(kScopeProperty).toString() == QLatin1String("dashboard");
}

bool isInert(const QWidget* widget)
{
    return inertWidgets().contains(widget);
}

QWidget* topOf(QWidget* widget)
{
    while (QWidget* parent = widget->parentWidget())
        widget = parent;
    return widget;
}

// Hidden in a window on screen: its styling can wait until it shows.
bool waitsForShow(QWidget* widget)
{
    return !widget->isVisible() && topOf(widget)->isVisible();
}

// The platform's text size setting scales every role; line heights are multiples, so they follow.
TextTheme scaled(TextTheme t, qreal factor)
{
    if (factor == 1.0)
        return t;
    for (TextStyle* s :
         {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
          &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
          &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        s->size *= factor;
    return t;
}

AppTheme themeFor(Brightness brightness, qreal textScale)
{
    AppTheme theme = AppTheme::build(brightness);
    theme.text = scaled(theme.text, textScale);
    return theme;
}

// What a theme's sheets are kept by.
struct ThemeKey {
    Brightness brightness = Brightness::light;
    qreal textScale = 1.0;
};

ThemeKey themeInForce()
{
    const ThemeContext& context = ThemeContext::instance();
    return ThemeKey{context.brightness(), context.textScale()};
}

// The sheets of each theme seen in this run. A sheet is made at most once a theme: a switch back
// and forth, or one prepared while its choice was saved, takes the kept text.
struct KeptSheets {
    ThemeKey key;
    QString app;
    QString dashboard;
    std::shared_ptr<const SheetRules> appRules;
    std::shared_ptr<const SheetRules> dashboardRules;
};

QVector<KeptSheets>& keptSheets()
{
    static QVector<KeptSheets> kept;
    return kept;
}

int& sheetsMade()
{
    static int made = 0;
    return made;
}

KeptSheets& keptFor(const ThemeKey& key)
{
    for (KeptSheets& kept : keptSheets()) {
        if (kept.key.brightness == key.brightness && qFuzzyCompare(kept.key.textScale, key.textScale))
            return kept;
    }
    keptSheets().append(KeptSheets{key, {}, {}, {}, {}});
    return keptSheets().last();
}

QString appSheetFor(const ThemeKey& key)
{
    KeptSheets& kept = keptFor(key);
    if (kept.app.isEmpty()) {
        ++sheetsMade();
        kept.app = appStyleSheet(themeFor(key.brightness, key.textScale));
    }
    return kept.app;
}

QString dashboardSheetFor(const ThemeKey& key)
{
    KeptSheets& kept = keptFor(key);
    if (kept.dashboard.isEmpty()) {
        ++sheetsMade();
        const AppTheme theme = themeFor(key.brightness, key.textScale);
        const auto& variant = ThemeContext::instance().dashboardVariant();
        kept.dashboard = appStyleSheet(variant ? variant(theme) : theme);
    }
    return kept.dashboard;
}

// A kept sheet's rules, taken apart once.
const SheetRules& rulesOf(const QString& sheet, std::shared_ptr<const SheetRules>& kept)
{
    if (!kept)
        kept = std::make_shared<const SheetRules>(sheet);
    return *kept;
}

const SheetRules& appRulesFor(const ThemeKey& key)
{
    const QString sheet = appSheetFor(key);
    return rulesOf(sheet, keptFor(key).appRules);
}

const SheetRules& dashboardRulesFor(const ThemeKey& key)
{
    const QString sheet = dashboardSheetFor(key);
    return rulesOf(sheet, keptFor(key).dashboardRules);
}

} // namespace

void prepareTheme(Brightness brightness)
{
    const ThemeKey key{brightness, PlatformAppearance::instance().textScale()};
    appRulesFor(key);
    if (ThemeContext::instance().dashboardVariant())
        dashboardRulesFor(key);
}

int themeSheetsMade()
{
    return sheetsMade();
}

ThemeContext& ThemeContext::instance()
{
    static ThemeContext* context = new ThemeContext;
    return *context;
}

ThemeContext::ThemeContext()
{
    rebuild();
}

void ThemeContext::rebuild()
{
    m_theme = themeFor(m_brightness, m_textScale);
    m_dashboard = m_dashboardVariant ? m_dashboardVariant(m_theme) : m_theme;
}

const AppTheme& ThemeContext::theme() const
{
    return m_theme;
}
const AppTheme& ThemeContext::dashboardTheme() const
{
    return m_dashboard;
}

const AppTheme& ThemeContext::of(const QWidget* widget)
{
    const ThemeContext& context = instance();
    return isDashboardScoped(widget) ? context.dashboardTheme() : context.theme();
}

bool ThemeContext::isDashboardScoped(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (isScopeRoot(w))
            return true;
    }
    return false;
}

namespace {

// Runs again the styling code of the widgets at and under a widget, as at a theme change.
void restyleWatchedUnder(QWidget* widget);

// The state of theme changes after the first: one for the application, like the theme context.
class ThemeRoots : public QObject {
public:
    static ThemeRoots& instance()
    {
        static ThemeRoots* roots = new ThemeRoots;
        return *roots;
    }

    int generation = 0;
    QString sheet;
    QString dashboardSheet;

    // A change after the first: every window's tree from its top.
    void change(const QString& nextSheet)
    {
        ++generation;
        sheet = nextSheet;
        forgetDashboard();
        m_appRules = &appRulesFor(themeInForce());
        if (!m_filtering) {
            m_filtering = true;
            qApp->installEventFilter(this);
        }
        m_deferred.clear();
        m_changing = true;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->parentWidget())
                continue;
            m_covered = ThemeCrossFade::runningOver(top) != nullptr;
            styleTree(top);
            m_covered = false;
        }
        m_changing = false;
        // Should the fade never paint (its window not exposed), the rest comes anyway.
        if (!m_deferred.isEmpty())
            QTimer::singleShot(kDeferredAtLatestMs, this, [this, at = generation] {
                if (at == generation)
                    styleDeferred();
            });
    }

    const QString& dashboard()
    {
        if (dashboardSheet.isEmpty())
            dashboardSheet = dashboardSheetFor(themeInForce());
        return dashboardSheet;
    }

    void forgetDashboard()
    {
        dashboardSheet.clear();
        m_dashboardRules = nullptr;
    }

    void markRoot(QWidget* widget) { setThemeMark(widget, generation * 2 + 1); }

    void setRootSheet(QWidget* widget, const QString& rootSheet)
    {
        markRoot(widget);
        widget->setProperty(kSheetProperty, rootSheet);
        widget->setStyleSheet(rootSheet);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // On show, never on polish: a widget is polished while its parents may still be inside
        // their constructors (a calendar polishes its scroll bars as it builds), and a style sheet
        // set then sends events to a half-made widget. Show still comes before the first paint.
        if (event->type() == QEvent::Show)
            ensureStyled(widget);
        else if (event->type() == QEvent::DynamicPropertyChange)
            marked(widget, static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName());
        else if (event->type() == QEvent::ParentChange)
            moved(widget);
        else if (event->type() == QEvent::Paint && !m_deferred.isEmpty() && !m_deferredDue &&
                 isInert(widget)) {
            // The fade is painting the change's first frame: what was put off comes right after.
            m_deferredDue = true;
            QTimer::singleShot(0, this, [this] { styleDeferred(); });
        }
        return false;
    }

private:
    // A widget styled after the change's first frame: out of sight under the fade's picture.
    struct Deferred {
        QPointer<QWidget> widget;
        bool scoped = false;
    };
    static constexpr int kDeferredAtLatestMs = 100;

    // Whether none of the widget can be seen: scrolled away or under its ancestors' edges.
    static bool outOfSight(const QWidget* widget) { return widget->visibleRegion().isEmpty(); }

    void styleDeferred()
    {
        m_deferredDue = false;
        const QVector<Deferred> due = std::exchange(m_deferred, {});
        m_styling = true;
        for (const Deferred& d : due) {
            QWidget* widget = d.widget;
            const int mark = widget ? themeMark(widget) : -1;
            if (!widget || isInert(widget) || (mark >= 0 && (mark >> 1) == generation))
                continue;
            setOwnSheet(widget, rulesFor(d.scoped));
            takeNewPalette(widget);
            setThemeMark(widget, generation * 2);
        }
        m_styling = false;
    }

    const SheetRules& rulesFor(bool scoped)
    {
        if (!scoped)
            return *m_appRules;
        if (!m_dashboardRules)
            m_dashboardRules = &dashboardRulesFor(themeInForce());
        return *m_dashboardRules;
    }

    // The text field of a drop-down or spin box, which Qt styles by the rules of the box around it:
    // rules of its own would give it a field's border and padding inside the box's.
    static bool isEmbeddedEditor(const QWidget* widget)
    {
        const QWidget* parent = widget->parentWidget();
        return parent && qobject_cast<const QLineEdit*>(widget) &&
               (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent));
    }

    static bool scopedAbove(const QWidget* widget)
    {
        return widget->parentWidget() && ThemeContext::isDashboardScoped(widget->parentWidget());
    }

    void styleTree(QWidget* top)
    {
        if (isInert(top) || waitsForShow(top))
            return;
        const bool scoped = scopedAbove(top);
        // A widget of a screen's own sheet shown on its own: the theme's rules go above it.
        QWidget* parent = top->parentWidget();
        if (parent && isForeign(top) && themesInside(top, rulesFor(scoped))) {
            setWholeSheet(parent, scoped);
            return;
        }
        style(top, scoped);
    }

    static bool isForeign(const QWidget* widget)
    {
        return !widget->styleSheet().isEmpty() && !isScopeRoot(widget) && !carriesThemeSheet(widget);
    }

    // Whether the sheet styles anything inside the widget.
    static bool themesInside(const QWidget* widget, const SheetRules& rules)
    {
        for (const QObject* object : widget->children()) {
            if (!object->isWidgetType())
                continue;
            const auto* child = static_cast<const QWidget*>(object);
            if ((!isEmbeddedEditor(child) && rules.themes(child)) || themesInside(child, rules))
                return true;
        }
        return false;
    }

    // The theme's whole sheet on a widget, for what a screen's own sheet inside it must rank over:
    // rules on a widget itself outrank every sheet above it, so the rules of earlier changes that
    // widgets below carry on themselves go.
    void setWholeSheet(QWidget* widget, bool scoped)
    {
        setRootSheet(widget, scoped ? dashboard() : sheet);
        dropSheetsBelow(widget);
        // Polished again, each widget below took back the palette of its last polish, older than
        // what its screen gave it at the change (a card's grey text): outside a change, whose
        // handlers run after it, the screens colour them again.
        if (!m_changing)
            restyleWatchedUnder(widget);
    }

    void dropSheetsBelow(QWidget* widget)
    {
        for (QObject* object : widget->children()) {
            if (!object->isWidgetType())
                continue;
            auto* child = static_cast<QWidget*>(object);
            if (isInert(child))
                continue;
            if (isScopeRoot(child)) {
                setRootSheet(child, dashboard());
                keepPalette(child, ThemeContext::instance().dashboardTheme().palette());
            } else if (carriesThemeSheet(child)) {
                const QString screen = child->property(kScreenSheetProperty).toString();
                child->setProperty(kSheetProperty, QVariant());
                child->setProperty(kScreenSheetProperty, QVariant());
                child->setStyleSheet(screen);
            }
            if (!isScopeRoot(child))
                setThemeMark(child, generation * 2);
            dropSheetsBelow(child);
        }
    }

    // The rules of the sheet that reach a widget, on the widget itself. Set again only when they
    // differ: Qt polishes everything under a widget whose sheet is set.
    // A sheet the screen set on the widget itself (a menu's row heights) follows them: the theme's
    // rules must outrank the old theme's sheet above, and the screen's still outrank the theme's.
    static void setOwnSheet(QWidget* widget, const SheetRules& rules)
    {
        QString screen;
        if (carriesThemeSheet(widget))
            screen = widget->property(kScreenSheetProperty).toString();
        else if (!isScopeRoot(widget))
            screen = widget->styleSheet();
        const QString& themed = rules.rulesFor(widget);
        const QString own = screen.isEmpty() ? themed : themed + screen;
        if (widget->styleSheet() == own)
            return;
        widget->setProperty(kScreenSheetProperty, screen.isEmpty() ? QVariant() : QVariant(screen));
        widget->setProperty(kSheetProperty, own);
        widget->setStyleSheet(own);
    }

    // A widget under a sheet takes back, when it is polished again, the palette it had at its
    // last polish: a palette given between an unpolish and a polish is the one it keeps, so that
    // a sheet set later above it (a bar with its own sheet shown over the page) leaves it.
    static void keepPalette(QWidget* widget, const QPalette& palette)
    {
        if (!widget->testAttribute(Qt::WA_StyleSheet) || !widget->testAttribute(Qt::WA_WState_Polished)) {
            widget->setPalette(palette);
            return;
        }
        QStyle* style = widget->style();
        style->unpolish(widget);
        widget->setPalette(palette);
        style->polish(widget);
    }

    // Qt hands a new application palette to no widget under a sheet: each keeps the one it was
    // polished with. Set again, the roles nobody set come from the new one.
    static void takeNewPalette(QWidget* widget)
    {
        if (widget->testAttribute(Qt::WA_StyleSheet))
            widget->setPalette(widget->palette());
    }

    // Goes through every widget shown, marking it styled for this theme. Only the widgets a rule
    // with a colour, an icon or a text size reaches are styled again, each with the rules that reach
    // it: a sheet set on a page polishes every widget on it again, the hidden ones too, and most of
    // them take nothing from the sheet. The other rules are the same in every theme
    // (`ThemeSheets.RulesWithoutAColourOrTextSizeAreTheSameInEveryTheme`), so what the widgets left
    // alone have from the sheets they were styled by stays right.
    void style(QWidget* widget, bool scoped)
    {
        if (isInert(widget) || waitsForShow(widget))
            return;
        const bool scope = isScopeRoot(widget);
        scoped = scoped || scope;
        const SheetRules& rules = rulesFor(scoped);
        bool deferred = false;
        if (scope) {
            keepPalette(widget, ThemeContext::instance().dashboardTheme().palette());
            widget->setAutoFillBackground(true);
            // A scope the sheet styles itself (a dialog) takes the whole sheet, its inside with it.
            if (rules.themes(widget)) {
                setRootSheet(widget, dashboard());
                return;
            }
        } else if (!isEmbeddedEditor(widget) && rules.themes(widget)) {
            // Under the fade's picture, one out of sight waits until the first frame is drawn.
            deferred = m_covered && outOfSight(widget);
            if (deferred)
                m_deferred.append({widget, scoped});
            else
                setOwnSheet(widget, rules);
        }
        // A sheet a screen set on a widget itself stays and must outrank the theme's, which rules on
        // the widgets inside it would not: the theme's whole sheet goes on this one instead.
        for (QObject* object : widget->children()) {
            auto* child = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
            if (child && !isInert(child) && !waitsForShow(child) && isForeign(child) &&
                themesInside(child, rules)) {
                setWholeSheet(widget, scoped);
                return;
            }
        }
        takeNewPalette(widget);
        if (!deferred)
            setThemeMark(widget, generation * 2);
        for (QObject* object : widget->children()) {
            if (object->isWidgetType())
                style(static_cast<QWidget*>(object), scoped);
        }
    }

    // A screen marks a widget by a property and polishes it again (a card that appears, a field in
    // error): a rule of the old theme's sheet above it may reach it now, so it takes the new
    // theme's rules on itself, unless a root of this change's whole sheet lies above it.
    void marked(QWidget* widget, const QByteArray& property)
    {
        if (m_styling || generation == 0 || property.startsWith("velk") || isInert(widget) ||
            isScopeRoot(widget) || isEmbeddedEditor(widget))
            return;
        // A widget the screen styles itself (a sheet of its own, set again as it changes) outranks
        // the theme's rules anyway; rules put before its sheet would change what it measures.
        if (!widget->styleSheet().isEmpty() && !carriesThemeSheet(widget))
            return;
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (isInert(w))
                return;
            const int mark = themeMark(w);
            if (mark >= 0 && (mark & 1)) {
                if ((mark >> 1) == generation)
                    return;
                break;
            }
        }
        // Not yet styled and not on screen (hidden, or made apart and not yet put in its place): it
        // is styled as it shows, where it stands then, under a toolbox scope or not.
        if (!widget->isVisible() && !isStyledForCurrentTheme(widget))
            return;
        const SheetRules& rules = rulesFor(ThemeContext::isDashboardScoped(widget));
        if (!rules.themes(widget))
            return;
        m_styling = true;
        setOwnSheet(widget, rules);
        takeNewPalette(widget);
        setThemeMark(widget, generation * 2);
        m_styling = false;
    }

    // A widget styled where it stood before (made apart, then put in its place) carries the rules of
    // that place: under a toolbox scope it needs the toolbox's.
    void moved(QWidget* widget)
    {
        const int mark = themeMark(widget);
        if (m_styling || mark < 0 || isScopeRoot(widget) || !carriesThemeSheet(widget))
            return;
        const bool scoped = ThemeContext::isDashboardScoped(widget);
        m_styling = true;
        if (mark & 1) {
            const QString& wanted = scoped ? dashboard() : sheet;
            if ((mark >> 1) != generation || widget->styleSheet() != wanted)
                setRootSheet(widget, wanted);
        } else {
            setOwnSheet(widget, rulesFor(scoped));
        }
        m_styling = false;
    }

    // Up from the widget to the first one styled for this theme: below a root all is done unless a
    // root of an earlier change sits between; below a split widget the child on the way is behind.
    void ensureStyled(QWidget* widget)
    {
        if (m_styling)
            return;
        QWidget* behind = nullptr;
        QWidget* below = nullptr;
        QWidget* w = widget;
        for (; w; below = w, w = w->parentWidget()) {
            if (isInert(w))
                return;
            const int mark = themeMark(w);
            if (mark >= 0 && (mark >> 1) == generation) {
                if (!(mark & 1))
                    behind = below;
                break;
            }
            if (mark >= 0 && (mark & 1))
                behind = w;
        }
        if (!w)
            behind = below;
        if (!behind)
            return;
        m_styling = true;
        styleTree(behind);
        m_styling = false;
    }

    bool m_filtering = false;
    bool m_styling = false;
    bool m_changing = false;
    const SheetRules* m_appRules = nullptr;
    const SheetRules* m_dashboardRules = nullptr;
    bool m_covered = false;
    bool m_deferredDue = false;
    QVector<Deferred> m_deferred;
};

} // namespace

int themeGeneration()
{
    return ThemeRoots::instance().generation;
}

bool isStyledForCurrentTheme(const QWidget* widget)
{
    const int generation = ThemeRoots::instance().generation;
    if (generation == 0)
        return true;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int mark = themeMark(w);
        if (mark >= 0 && (mark >> 1) == generation)
            return (mark & 1) || w == widget;
        if (mark >= 0 && (mark & 1))
            return false;
    }
    return false;
}

void markThemeInert(QWidget* widget)
{
    if (!themeMarks().contains(widget) && !inertWidgets().contains(widget))
        forgetWhenDestroyed(widget);
    inertWidgets().insert(widget);
}

void ThemeContext::apply(Brightness brightness)
{
    // The platform's own palette is read before ours replaces it.
    PlatformAppearance& appearance = PlatformAppearance::instance();
    if (!m_followsTextScale) {
        m_followsTextScale = true;
        connect(&appearance, &PlatformAppearance::changed, this, [this] {
            if (m_applied && PlatformAppearance::instance().textScale() != m_textScale)
                apply(m_brightness);
        });
        // Each UI language has its own list of script families.
        connect(&Localization::instance(), &Localization::changed, this,
                [] { applyAppFontFamilies(Localization::instance().locale()); });
    }
    const bool first = !m_applied;
    m_brightness = brightness;
    m_textScale = appearance.textScale();
    m_applied = true;
    rebuild();
    ThemeRoots::instance().forgetDashboard();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app) {
        // Fusion draws the same on every platform and honours palettes and style sheets fully. Set
        // once: under the style sheet the style is no longer named so, and setting it again polished
        // every widget anew at every change.
        if (first && QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont font = QApplication::font();
        font.setPixelSize(qRound(theme().text.bodyMedium.size));
        font.setFamilies(appFontFamilies(Localization::instance().locale()));
        if (first || font != QApplication::font())
            QApplication::setFont(font);
        // Widgets under a style sheet take the application's palette for what the sheet leaves
        // open; setting it only resolves each widget's palette again.
        QApplication::setPalette(theme().palette());
        // Qt hands the new palette to windows on a later turn; the `changed` handlers below and
        // the cross-fade's new picture read it now.
        if (!first)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }
    m_scopes.removeAll(nullptr);
    if (first || !app) {
        if (app)
            app->setStyleSheet(appSheetFor(themeInForce()));
        for (const QPointer<QWidget>& root : std::as_const(m_scopes))
            applyScope(root);
    } else {
        ThemeRoots::instance().change(appSheetFor(themeInForce()));
    }
    emit changed();
}

void ThemeContext::scopeToDashboard(QWidget* root, bool seeThrough)
{
    root->setProperty(kScopeProperty, QStringLiteral("dashboard"));
    root->setProperty(kSeeThroughScopeProperty, seeThrough);
    if (!m_scopes.contains(root))
        m_scopes.append(root);
    applyScope(root);
}

void ThemeContext::applyScope(QWidget* root)
{
    const AppTheme& t = dashboardTheme();
    root->setPalette(t.palette());
    // A see-through root (a sheet's layer over the whole window) paints what it covers itself.
    root->setAutoFillBackground(!root->property(kSeeThroughScopeProperty).toBool());
    ThemeRoots& roots = ThemeRoots::instance();
    root->setStyleSheet(roots.dashboard());
    if (roots.generation > 0)
        roots.markRoot(root);
}

void ThemeContext::setDashboardVariant(std::function<AppTheme(const AppTheme&)> variant)
{
    m_dashboardVariant = std::move(variant);
    for (KeptSheets& kept : keptSheets()) {
        kept.dashboard.clear();
        kept.dashboardRules.reset();
    }
    rebuild();
    ThemeRoots::instance().forgetDashboard();
    m_scopes.removeAll(nullptr);
    for (const QPointer<QWidget>& root : std::as_const(m_scopes))
        applyScope(root);
}

namespace {

// Runs a widget's styling again when it comes under or leaves the toolbox palette: a widget made
// before it was put into the toolbox (cards, rows) would otherwise keep the application theme's
// colours until the next theme change, and starting in a theme would look unlike switching to it.
// A theme change reaching a widget hidden in a window on screen waits until the widget shows.
class ThemeScopeWatch : public QObject {
public:
    ThemeScopeWatch(QWidget* widget, std::function<void()> fn)
        : QObject(widget), m_widget(widget), m_fn(std::move(fn)),
          m_scoped(ThemeContext::isDashboardScoped(widget))
    {
        setObjectName(QLatin1String(kWatchName));
        widget->installEventFilter(this);
    }

    static constexpr const char* kWatchName = "velkThemeWatch";

    void run()
    {
        m_due = false;
        m_scoped = ThemeContext::isDashboardScoped(m_widget);
        m_fn();
    }

    void themeChanged()
    {
        if (waitsForShow(m_widget))
            m_due = true;
        else
            run();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
            (m_due || ThemeContext::isDashboardScoped(m_widget) != m_scoped))
            run();
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_fn;
    bool m_scoped;
    bool m_due = false;
};

void restyleWatchedUnder(QWidget* widget)
{
    QList<QPointer<ThemeScopeWatch>> watches;
    for (QObject* object : widget->findChildren<QObject*>(QLatin1String(ThemeScopeWatch::kWatchName))) {
        if (auto* watch = dynamic_cast<ThemeScopeWatch*>(object))
            watches.append(watch);
    }
    // On a later turn, not inside the show or polish that set the sheet: a screen's handler may
    // rebuild or drop widgets (a reply writing itself again) while their own code is still running.
    // Each watch is asked only while it lives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [watches] {
            for (const QPointer<ThemeScopeWatch>& watch : watches) {
                if (watch)
                    watch->themeChanged();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

void onThemeChanged(QWidget* widget, const std::function<void()>& fn)
{
    auto* watch = new ThemeScopeWatch(widget, fn);
    watch->run();
    QObject::connect(&ThemeContext::instance(), &ThemeContext::changed, watch,
                     [watch] { watch->themeChanged(); });
}

} // namespace velk
