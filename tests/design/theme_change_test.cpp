#include "design_test_support.h"

#include "core/design/app_style_sheet.h"
#include "core/design/platform_appearance.h"
#include "core/design/sheet_rules.h"
#include "core/design/theme_context.h"
#include "core/design/theme_cross_fade.h"
#include "core/design/theme_roots.h"
#include "core/widgets/guarded_text_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velk::test {
namespace {

// Records, for one widget, the style changes it received and what it looked like at its first paint
// after being armed.
class Recorder : public QObject {
public:
    explicit Recorder(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }

    int styleChanges = 0;
    bool painted = false;
    QColor textAtPaint;
    int restylesAtPaint = -1;
    int* restyles = nullptr;

    void arm()
    {
        painted = false;
        textAtPaint = QColor();
        restylesAtPaint = -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::StyleChange)
            ++styleChanges;
        if (watched == m_widget && event->type() == QEvent::Paint && !painted) {
            painted = true;
            textAtPaint = m_widget->palette().color(QPalette::ButtonText);
            restylesAtPaint = restyles ? *restyles : -1;
        }
        return false;
    }

private:
    QWidget* m_widget;
};

// A window as the home page builds it: a button always shown, and a stack of pages of which one
// shows; every page holds buttons styled by the theme's sheet and a widget restyled by onThemeChanged.
struct StackWindow {
    struct Page {
        QWidget* widget = nullptr;
        QPushButton* button = nullptr;
        QList<QPushButton*> more;
        std::unique_ptr<int> restyles = std::make_unique<int>(0);
        std::unique_ptr<Recorder> recorder;
    };

    StackWindow()
    {
        window.resize(400, 300);
        auto* column = new QVBoxLayout(&window);
        header = new QPushButton(QStringLiteral("Header"), &window);
        column->addWidget(header);
        stack = new QStackedWidget(&window);
        column->addWidget(stack);
        for (int i = 0; i < 2; ++i)
            addPage();
    }

    Page& addPage()
    {
        auto page = std::make_unique<Page>();
        page->widget = new QWidget;
        auto* layout = new QVBoxLayout(page->widget);
        page->button = new QPushButton(QStringLiteral("Page %1").arg(pages.size()), page->widget);
        layout->addWidget(page->button);
        for (int i = 0; i < 20; ++i) {
            auto* extra = new QPushButton(QStringLiteral("Extra %1").arg(i), page->widget);
            layout->addWidget(extra);
            page->more.append(extra);
        }
        int* count = page->restyles.get();
        onThemeChanged(page->button, [count] { ++*count; });
        page->recorder = std::make_unique<Recorder>(page->button);
        page->recorder->restyles = count;
        stack->addWidget(page->widget);
        pages.push_back(std::move(page));
        return *pages.back();
    }

    QWidget window;
    QPushButton* header;
    QStackedWidget* stack;
    std::vector<std::unique_ptr<Page>> pages;
};

QColor buttonText(const QWidget* button)
{
    return button->palette().color(QPalette::ButtonText);
}

QColor onPrimary()
{
    return ThemeContext::instance().theme().scheme.onPrimary;
}

class ThemeChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeContext::instance().apply(Brightness::light);
        rig = std::make_unique<StackWindow>();
        rig->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig->window));
        // Every page shown once, as a user who visited them; the first one shows again.
        rig->stack->setCurrentIndex(1);
        drainEvents();
        rig->stack->setCurrentIndex(0);
        drainEvents();
        lightText = onPrimary();
    }
    void TearDown() override
    {
        rig.reset();
        PlatformAppearance::instance().clearOverrides();
        ThemeContext::instance().apply(Brightness::light);
    }

    std::unique_ptr<StackWindow> rig;
    QColor lightText;
};

TEST_F(ThemeChange, RestylesWhatIsShownAndLeavesHiddenPagesUntilTheyShow)
{
    StackWindow::Page& shown = *rig->pages[0];
    StackWindow::Page& hidden = *rig->pages[1];
    const int hiddenRestyles = *hidden.restyles;
    const int shownRestyles = *shown.restyles;
    const int hiddenStyleChanges = hidden.recorder->styleChanges;
    std::vector<std::unique_ptr<Recorder>> hiddenExtras;
    for (QPushButton* extra : hidden.more)
        hiddenExtras.push_back(std::make_unique<Recorder>(extra));

    ThemeContext::instance().apply(Brightness::dark);
    const QColor darkText = onPrimary();
    ASSERT_NE(darkText, lightText);

    EXPECT_EQ(buttonText(rig->header), darkText);
    EXPECT_EQ(buttonText(shown.button), darkText);
    EXPECT_EQ(*shown.restyles, shownRestyles + 1);
    // Nothing of the hidden page was polished or restyled.
    EXPECT_EQ(hidden.recorder->styleChanges, hiddenStyleChanges);
    for (const auto& extra : hiddenExtras)
        EXPECT_EQ(extra->styleChanges, 0);
    EXPECT_EQ(*hidden.restyles, hiddenRestyles);
    EXPECT_FALSE(isStyledForCurrentTheme(hidden.button));
    EXPECT_TRUE(isStyledForCurrentTheme(shown.button));

    // Shown, it takes the new theme before its first paint.
    hidden.recorder->arm();
    rig->stack->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return hidden.recorder->painted; }));
    EXPECT_EQ(hidden.recorder->textAtPaint, darkText);
    EXPECT_EQ(hidden.recorder->restylesAtPaint, hiddenRestyles + 1);
    EXPECT_EQ(buttonText(hidden.more.last()), darkText);
    EXPECT_TRUE(isStyledForCurrentTheme(hidden.button));
}

TEST_F(ThemeChange, QuickSwitchesEndInTheLastThemeEverywhere)
{
    StackWindow::Page& hidden = *rig->pages[1];
    const int hiddenRestyles = *hidden.restyles;
    ThemeContext::instance().apply(Brightness::dark);
    ThemeContext::instance().apply(Brightness::light);
    ThemeContext::instance().apply(Brightness::dark);
    const QColor darkText = onPrimary();
    EXPECT_EQ(buttonText(rig->header), darkText);
    EXPECT_EQ(buttonText(rig->pages[0]->button), darkText);

    hidden.recorder->arm();
    rig->stack->setCurrentIndex(1);
    ASSERT_TRUE(test::waitUntil([&] { return hidden.recorder->painted; }));
    EXPECT_EQ(hidden.recorder->textAtPaint, darkText);
    // The page restyles once for the three changes it missed.
    EXPECT_EQ(*hidden.restyles, hiddenRestyles + 1);

    // Back to light: the page shown last follows at once, the first one when it shows again.
    ThemeContext::instance().apply(Brightness::light);
    EXPECT_EQ(buttonText(hidden.button), lightText);
    EXPECT_EQ(buttonText(rig->header), lightText);
    rig->stack->setCurrentIndex(0);
    drainEvents();
    EXPECT_EQ(buttonText(rig->pages[0]->button), lightText);
    for (QPushButton* extra : rig->pages[0]->more)
        EXPECT_EQ(buttonText(extra), lightText);
}

TEST_F(ThemeChange, APageMadeAfterAChangeShowsInTheNewTheme)
{
    ThemeContext::instance().apply(Brightness::dark);
    const QColor darkText = onPrimary();
    StackWindow::Page& late = rig->addPage();
    late.recorder->arm();
    rig->stack->setCurrentWidget(late.widget);
    ASSERT_TRUE(test::waitUntil([&] { return late.recorder->painted; }));
    EXPECT_EQ(late.recorder->textAtPaint, darkText);

    // A button added to the shown page later takes the theme too.
    auto* added = new QPushButton(QStringLiteral("Added"), late.widget);
    late.widget->layout()->addWidget(added);
    added->show();
    drainEvents();
    EXPECT_EQ(buttonText(added), darkText);
}

TEST_F(ThemeChange, ATextScaleChangeWaitsForHiddenPagesToo)
{
    StackWindow::Page& shown = *rig->pages[0];
    StackWindow::Page& hidden = *rig->pages[1];
    const int shownRestyles = *shown.restyles;
    const int hiddenRestyles = *hidden.restyles;
    const int hiddenStyleChanges = hidden.recorder->styleChanges;
    PlatformAppearance::Overrides larger;
    larger.textScale = 1.5;
    PlatformAppearance::instance().setOverrides(larger);
    EXPECT_EQ(*shown.restyles, shownRestyles + 1);
    EXPECT_EQ(*hidden.restyles, hiddenRestyles);
    EXPECT_EQ(hidden.recorder->styleChanges, hiddenStyleChanges);
    rig->stack->setCurrentIndex(1);
    drainEvents();
    EXPECT_EQ(*hidden.restyles, hiddenRestyles + 1);
    EXPECT_TRUE(isStyledForCurrentTheme(hidden.button));
}

// A theme's sheets are made once in a run: prepared ahead, its apply makes none, and switching back
// and forth takes the kept ones.
TEST_F(ThemeChange, EachThemesSheetsAreMadeOnceAndAPreparedChangeMakesNone)
{
    // A text scale no other test uses, so that neither theme's sheets exist yet at it.
    PlatformAppearance::Overrides scale;
    scale.textScale = 1.3;
    PlatformAppearance::instance().setOverrides(scale);
    ASSERT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    const int afterLight = themeSheetsMade();

    prepareTheme(Brightness::dark);
    const int prepared = themeSheetsMade();
    EXPECT_GT(prepared, afterLight);
    // Preparing shows nothing of the new theme.
    EXPECT_EQ(ThemeContext::instance().brightness(), Brightness::light);
    EXPECT_EQ(buttonText(rig->header), lightText);
    prepareTheme(Brightness::dark);
    EXPECT_EQ(themeSheetsMade(), prepared);

    for (const Brightness b : {Brightness::dark, Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(b);
        EXPECT_EQ(buttonText(rig->header), onPrimary());
    }
    EXPECT_EQ(themeSheetsMade(), prepared);
    EXPECT_NE(onPrimary(), lightText);
}

// A window that is not on screen (a page made before it is pushed) is styled whole at once, so
// what it measures and shows before it is shown is the theme in force.
TEST_F(ThemeChange, AWindowNotOnScreenIsStyledWhole)
{
    StackWindow offscreen;
    int restyles = 0;
    QWidget* inner = offscreen.pages[1]->widget;
    onThemeChanged(inner, [&restyles] { ++restyles; });
    ThemeContext::instance().apply(Brightness::dark);
    EXPECT_EQ(restyles, 2);
    offscreen.pages[1]->button->ensurePolished();
    EXPECT_EQ(buttonText(offscreen.pages[1]->button), onPrimary());
    EXPECT_TRUE(isStyledForCurrentTheme(offscreen.pages[1]->button));
}

// Every look the sheet gives, with things it leaves alone beside them, and a part under a toolbox
// scope.
struct Gallery {
    explicit Gallery(QWidget& window)
    {
        window.resize(520, 760);
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        auto* column = new QVBoxLayout(&window);
        auto* bar = new QWidget;
        bar->setProperty("appTopBar", "true");
        bar->setAttribute(Qt::WA_StyledBackground);
        auto* barRow = new QHBoxLayout(bar);
        barRow->addWidget(new QLabel(QStringLiteral("Top bar")));
        barRow->addWidget(new QToolButton);
        column->addWidget(bar);
        label = new QLabel(QStringLiteral("Plain text"));
        column->addWidget(label);
        auto* row = new QHBoxLayout;
        for (const char* kind : {"", "tonal", "outlined", "text"}) {
            auto* b = new QPushButton(QStringLiteral("Go %1").arg(QLatin1String(kind)));
            if (*kind)
                b->setProperty("appButton", kind);
            row->addWidget(b);
            buttons.append(b);
        }
        auto* off = new QPushButton(QStringLiteral("Off"));
        off->setEnabled(false);
        row->addWidget(off);
        column->addLayout(row);
        auto* field = new QLineEdit(QStringLiteral("Field"));
        column->addWidget(field);
        auto* wrong = new QLineEdit(QStringLiteral("Wrong"));
        wrong->setProperty("appError", "true");
        column->addWidget(wrong);
        auto* editable = new QComboBox;
        editable->setEditable(true);
        editable->addItem(QStringLiteral("Editable"));
        column->addWidget(editable);
        auto* choice = new QComboBox;
        choice->addItem(QStringLiteral("Choice"));
        column->addWidget(choice);
        auto* tick = new QCheckBox(QStringLiteral("Ticked"));
        tick->setChecked(true);
        column->addWidget(tick);
        auto* radio = new QRadioButton(QStringLiteral("Chosen"));
        radio->setChecked(true);
        column->addWidget(radio);
        auto* tabs = new QTabBar;
        tabs->addTab(QStringLiteral("One"));
        tabs->addTab(QStringLiteral("Two"));
        column->addWidget(tabs);
        auto* progress = new QProgressBar;
        progress->setValue(40);
        column->addWidget(progress);
        auto* card = new QFrame;
        card->setProperty("appCard", "outlined");
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(new QLabel(QStringLiteral("In a card")));
        auto* divider = new QFrame;
        divider->setProperty("appDivider", "true");
        cardColumn->addWidget(divider);
        cardColumn->addWidget(new QPushButton(QStringLiteral("In the card")));
        column->addWidget(card);
        auto* area = new QScrollArea;
        auto* tall = new QWidget;
        tall->setMinimumHeight(400);
        auto* tallColumn = new QVBoxLayout(tall);
        tallColumn->addWidget(new GuardedPlainTextEdit(QStringLiteral("Text")));
        area->setWidget(tall);
        area->setFixedHeight(90);
        column->addWidget(area);
        scope = new QWidget;
        auto* scopeRow = new QHBoxLayout(scope);
        scopeRow->addWidget(new QLabel(QStringLiteral("Toolbox")));
        scopeRow->addWidget(new QPushButton(QStringLiteral("Scoped")));
        scopeRow->addWidget(new QLineEdit(QStringLiteral("Scoped field")));
        column->addWidget(scope);
        ThemeContext::instance().scopeToDashboard(scope);
    }

    QLabel* label = nullptr;
    QList<QPushButton*> buttons;
    QWidget* scope = nullptr;
};

// Restyled by the rules that reach them one by one, the widgets look as under the theme's whole
// sheet, and the ones no rule with a colour reaches are left alone.
TEST_F(ThemeChange, AChangeRestylesWhatTheSheetColoursAndLooksAsTheWholeSheetWould)
{
    QWidget window;
    Gallery shown(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drainEvents();
    Recorder label(shown.label);
    Recorder button(shown.buttons.first());

    ThemeContext::instance().apply(Brightness::dark);
    drainEvents();
    EXPECT_EQ(label.styleChanges, 0);
    EXPECT_GT(button.styleChanges, 0);
    EXPECT_EQ(shown.label->palette().color(QPalette::WindowText),
              ThemeContext::instance().theme().palette().color(QPalette::WindowText));

    // The same widgets made after the change under the whole sheet of the theme in force.
    QWidget whole;
    markThemeInert(&whole);
    whole.setStyleSheet(appStyleSheet(ThemeContext::instance().theme()));
    Gallery reference(whole);
    whole.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    drainEvents();
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&whole)}) {
        if (QWidget* focused = w->focusWidget())
            focused->clearFocus();
    }
    drainEvents();
    const QImage restyled = window.grab().toImage();
    const QImage expected = whole.grab().toImage();
    ASSERT_EQ(restyled.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            differing += restyled.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

// A bar with a sheet of its own over the window (a message after a save) shows for the first time
// after a change: what lies under it keeps the new theme's look, the toolbox part and the text a
// screen colours itself too.
TEST_F(ThemeChange, ABarWithItsOwnSheetShownAfterAChangeLeavesTheWindowInTheNewTheme)
{
    const auto addBar = [](QWidget& window) {
        auto* bar = new QWidget(&window);
        bar->setObjectName(QStringLiteral("bar"));
        bar->setStyleSheet(QStringLiteral("#bar { background: #102030; } #bar QLabel { color: #F0F0F0; }"
                                          " #bar QPushButton { color: #A0C0FF; background: transparent; }"));
        auto* row = new QHBoxLayout(bar);
        row->addWidget(new QLabel(QStringLiteral("Saved")));
        row->addWidget(new QPushButton(QStringLiteral("Undo")));
        bar->setGeometry(0, 0, 200, 40);
        bar->hide();
        // A card whose text a screen colours itself at every change.
        auto* card = new QFrame;
        card->setProperty("appCard", "true");
        auto* intro = new QLabel(QStringLiteral("Intro"), card);
        (new QVBoxLayout(card))->addWidget(intro);
        onThemeChanged(intro, [intro] {
            QPalette palette = intro->palette();
            palette.setColor(QPalette::WindowText, ThemeContext::of(intro).scheme.onSurfaceVariant);
            intro->setPalette(palette);
        });
        window.layout()->addWidget(card);
        return bar;
    };
    QWidget window;
    Gallery shown(window);
    QWidget* bar = addBar(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drainEvents();
    ThemeContext::instance().apply(Brightness::dark);
    drainEvents();
    bar->show();
    bar->raise();
    drainEvents();

    QWidget whole;
    markThemeInert(&whole);
    whole.setStyleSheet(appStyleSheet(ThemeContext::instance().theme()));
    Gallery reference(whole);
    QWidget* referenceBar = addBar(whole);
    whole.show();
    referenceBar->show();
    referenceBar->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    drainEvents();
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&whole)}) {
        if (QWidget* focused = w->focusWidget())
            focused->clearFocus();
    }
    drainEvents();
    const QImage restyled = window.grab().toImage();
    const QImage expected = whole.grab().toImage();
    ASSERT_EQ(restyled.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x)
            differing += restyled.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

// Under the fade's picture, a widget out of sight is restyled once the change's first frame is
// drawn; with no fade, at once.
TEST_F(ThemeChange, UnderTheFadeWhatIsOutOfSightIsRestyledAfterTheFirstFrame)
{
    PlatformAppearance::Overrides motion;
    motion.reducedMotion = false;
    PlatformAppearance::instance().setOverrides(motion);
    QWidget window;
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    auto* area = new QScrollArea;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QPushButton*> buttons;
    for (int i = 0; i < 12; ++i) {
        buttons.append(new QPushButton(QStringLiteral("Row %1").arg(i)));
        rows->addWidget(buttons.last());
    }
    area->setWidget(list);
    column->addWidget(area);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drainEvents();
    QPushButton* seen = buttons.first();
    QPushButton* away = buttons.last();
    ASSERT_FALSE(seen->visibleRegion().isEmpty());
    ASSERT_TRUE(away->visibleRegion().isEmpty());

    QPointer<ThemeCrossFade> fade =
        ThemeCrossFade::run(&window, [] { ThemeContext::instance().apply(Brightness::dark); });
    ASSERT_FALSE(fade.isNull());
    const QColor darkText = onPrimary();
    EXPECT_EQ(buttonText(seen), darkText);
    EXPECT_EQ(buttonText(away), lightText);
    EXPECT_FALSE(isStyledForCurrentTheme(away));
    ASSERT_TRUE(test::waitUntil([&] { return !fade || !fade->nextPicture().isNull(); }));
    drainEvents();
    EXPECT_EQ(buttonText(away), darkText);
    EXPECT_TRUE(isStyledForCurrentTheme(away));
    delete fade;

    ThemeContext::instance().apply(Brightness::light);
    for (QPushButton* button : {seen, away})
        EXPECT_EQ(buttonText(button), lightText);
}

// A sheet a screen sets on a widget of its own outranks the theme's for what is inside it, after a
// change as at the start, shown then or later.
TEST_F(ThemeChange, AScreensOwnSheetStillOutranksTheThemesAfterAChange)
{
    const QColor own(1, 2, 3);
    const auto build = [&own](QWidget& window) {
        auto* column = new QVBoxLayout(&window);
        auto* screen = new QWidget;
        screen->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(own.name()));
        auto* inside = new QPushButton(QStringLiteral("Inside"));
        (new QVBoxLayout(screen))->addWidget(inside);
        column->addWidget(screen);
        auto* beside = new QPushButton(QStringLiteral("Beside"));
        column->addWidget(beside);
        return std::make_pair(inside, beside);
    };
    QWidget before;
    const auto [inside, beside] = build(before);
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    drainEvents();
    ThemeContext::instance().apply(Brightness::dark);
    QWidget after;
    const auto [laterInside, laterBeside] = build(after);
    after.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&after));
    drainEvents();
    for (QPushButton* button : {inside, laterInside})
        EXPECT_EQ(buttonText(button), own);
    for (QPushButton* button : {beside, laterBeside})
        EXPECT_EQ(buttonText(button), onPrimary());
}

// A screen marks a widget by a property after a change (a card that appears on a save, a field
// that turns to an error) and polishes it again: the sheet it takes must be the new theme's, though
// nothing of the old theme's reached it at the change.
TEST_F(ThemeChange, AWidgetMarkedAndPolishedAgainAfterAChangeTakesTheNewTheme)
{
    StackWindow::Page& shown = *rig->pages[0];
    auto* card = new QFrame(shown.widget);
    auto* field = new QLineEdit(shown.widget);
    shown.widget->layout()->addWidget(card);
    shown.widget->layout()->addWidget(field);
    drainEvents();
    ThemeContext::instance().apply(Brightness::dark);
    drainEvents();
    const AppTheme& dark = ThemeContext::instance().theme();
    ASSERT_NE(dark.card.color, AppTheme::build(Brightness::light).card.color);

    card->setProperty("appCard", QStringLiteral("true"));
    card->style()->unpolish(card);
    card->style()->polish(card);
    field->setProperty("appError", QStringLiteral("true"));
    field->style()->unpolish(field);
    field->style()->polish(field);
    drainEvents();
    EXPECT_EQ(card->palette().color(card->backgroundRole()), dark.card.color);
    const QImage fieldLook = field->grab().toImage();
    QWidget reference;
    auto* fresh = new QLineEdit(&reference);
    fresh->setProperty("appError", QStringLiteral("true"));
    reference.setStyleSheet(appStyleSheet(dark));
    fresh->resize(field->size());
    fresh->ensurePolished();
    EXPECT_EQ(fieldLook, fresh->grab().toImage());
}

// A menu a screen makes when it is asked for, with a sheet of its own for its rows, long after the
// theme changed.
TEST_F(ThemeChange, AMenuMadeAfterAChangeTakesTheNewTheme)
{
    ThemeContext::instance().apply(Brightness::dark);
    drainEvents();
    const AppTheme& dark = ThemeContext::instance().theme();
    ASSERT_NE(dark.menu.background, AppTheme::build(Brightness::light).menu.background);
    for (const bool ownSheet : {false, true}) {
        SCOPED_TRACE(ownSheet);
        auto* menu = new QMenu(rig->pages[0]->widget);
        if (ownSheet)
            menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 0 16px; }"));
        menu->addAction(QStringLiteral("Open"));
        menu->popup(rig->window.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        drainEvents();
        EXPECT_EQ(menu->palette().color(menu->backgroundRole()), dark.menu.background);
        EXPECT_EQ(menu->palette().color(menu->foregroundRole()), dark.scheme.onSurface);
        delete menu;
    }
}

// A widget no rule with a colour, an icon or a text size reaches keeps through a theme change what
// the sheets it was styled by gave it: those rules must not differ between themes.
TEST(ThemeSheets, RulesWithoutAColourOrTextSizeAreTheSameInEveryTheme)
{
    QStringList first;
    QString firstSheet;
    for (const qreal scale : {1.0, 1.5}) {
        PlatformAppearance::Overrides overrides;
        overrides.textScale = scale;
        PlatformAppearance::instance().setOverrides(overrides);
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            ThemeContext::instance().apply(b);
            const QString sheet = appStyleSheet(ThemeContext::instance().theme());
            const QStringList constant = SheetRules(sheet).constantRules();
            if (first.isEmpty()) {
                first = constant;
                firstSheet = sheet;
                continue;
            }
            EXPECT_NE(sheet, firstSheet);
            EXPECT_EQ(constant, first) << "at " << scale << (b == Brightness::dark ? " dark" : " light");
        }
    }
    EXPECT_FALSE(first.isEmpty());
    PlatformAppearance::instance().clearOverrides();
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
