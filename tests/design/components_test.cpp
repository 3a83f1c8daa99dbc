/*
 * Checks the shared widgets and the theme by building real Qt widgets, sizing or showing them, and
 * reading back what they report: line lists, geometry, palettes, accessible roles and the pixels
 * of a grabbed image. Most checks start by applying a brightness to the ThemeContext singleton,
 * whose colours and text styles then serve as the expected values. That singleton, the platform
 * overrides, the compositing override and the application's layout direction outlive a test, so
 * tests that change them set them back. Menus close asynchronously, so tests that go on after a
 * close wait until menu() is null. Small helpers turn pictures into numbers, such as the columns
 * that hold ink or the strongest change between two looks.
 */
#include "design_test_support.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_style.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/design/window_compositing.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/backdrop_blur.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/eliding_combo_box.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "support/contrast.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace velk;

namespace {

// Gives the entries of the open menu in the order findChildren meets them, so tests can address a
// choice by its position: with the values {1, 2, 3}, at(1) is the entry for 2. The list is empty
// while no menu is open. The pointers belong to that one menu, so the list must be fetched again
// after the menu is reopened.
QList<QAbstractButton*> menuEntries(const AppDropdownBase& dropdown)
{
    QList<QAbstractButton*> entries;
    if (!dropdown.menu())
        return entries;
    for (QAbstractButton* b : dropdown.menu()->findChildren<QAbstractButton*>()) {
        // A property an object does not have reads as an invalid QVariant, so a button inside the
        // menu that is not an entry is left out.
        if (b->property("label").isValid())
            entries.append(b);
    }
    return entries;
}

// The strongest change of a channel between two looks of the same size.
int strongestChange(const QImage& a, const QImage& b)
{
    int strongest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel that goes from (255, 255, 255) to (200, 150, 255) counts as 105, the largest
            // of 55, 105 and 0. Alpha is not compared, so looks that may be translucent have to be
            // painted on a ground first, as lookOnWhite does.
            strongest = std::max({strongest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return strongest;
}

// A widget's look over white, so a translucent ring counts as it shows.
QImage lookOnWhite(QWidget* widget)
{
    // The white fill has to come before the drawing: the grabbed pixmap is blended over it, so
    // half-transparent black ends up as a middle grey instead of as black with a low alpha.
    QImage look(widget->size(), QImage::Format_ARGB32);
    look.fill(Qt::white);
    QPainter painter(&look);
    painter.drawPixmap(0, 0, widget->grab());
    return look;
}

// Counts the entries whose "current" property is true. It gives 0 when nothing is marked and also
// when no menu is open, so a test that expects 0 must first make sure the menu did open.
int checkedCount(const AppDropdownBase& dropdown)
{
    int n = 0;
    for (QAbstractButton* b : menuEntries(dropdown))
        n += b->property("current").toBool() ? 1 : 0;
    return n;
}

} // namespace

// Levels 3 and 4 share one text style, yet the headingLevel property still reports the level asked
// for, so assistive tools can tell them apart where the eye can't. The font takes whole pixels,
// hence the rounding of the style's size.
TEST(AppHeading, LevelPicksStyleAndRole)
{
    ThemeContext::instance().apply(Brightness::light);
    const AppTheme& theme = ThemeContext::instance().theme();
    struct Case {
        int level;
        TextStyle style;
    };
    for (const Case& c : {Case{1, theme.text.headlineSmall}, Case{2, theme.text.titleMedium},
                          Case{3, theme.text.titleSmall}, Case{4, theme.text.titleSmall}}) {
        AppHeading heading(QStringLiteral("Title"), c.level);
        EXPECT_EQ(heading.textStyle(), c.style) << c.level;
        EXPECT_EQ(heading.font().pixelSize(), qRound(c.style.size)) << c.level;
        EXPECT_EQ(heading.property("headingLevel").toInt(), c.level);
        // Qt's accessibility cache owns the interface, so the test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&heading);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Heading);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Title"));
    }
}

// A heading takes its colours from the place it stands in. In the dark theme the application's
// text is 0xFFF2F4FA and the toolbox's 0xFFF1EEE7, close to the eye but unequal, so the comparison
// tells which theme was used. The heading has to follow a theme change, a scoped parent at
// construction and a later move to another parent, each without being told.
TEST(AppHeading, RestylesWhenTheThemeChangesAndInsideTheToolbox)
{
    ThemeContext::instance().apply(Brightness::light);
    QWidget page;
    auto* heading = new AppHeading(QStringLiteral("Tools"), 2, 0, &page);
    EXPECT_EQ(heading->textStyle().color, ThemeContext::instance().theme().scheme.onSurface);
    ThemeContext::instance().apply(Brightness::dark);
    EXPECT_EQ(heading->textStyle().color, QColor::fromRgba(0xFFF2F4FA));

    QWidget toolbox;
    DashboardPalette::scope(&toolbox);
    auto* inside = new AppHeading(QStringLiteral("Tools"), 2, 0, &toolbox);
    EXPECT_EQ(inside->textStyle().color, QColor::fromRgba(0xFFF1EEE7));
    heading->setParent(&toolbox); // moved in later: takes the toolbox colours too
    EXPECT_EQ(heading->textStyle().color, QColor::fromRgba(0xFFF1EEE7));
    // The context is shared by the whole test program, so the light theme is put back for the
    // tests that follow.
    ThemeContext::instance().apply(Brightness::light);
}

TEST(ElidedLabel, StopsAfterTheLineLimitWithAnEllipsis)
{
    ElidedLabel label(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    label.setMaxLines(2);
    // The height for this width is what the allowed lines need, so width and line limit alone
    // decide what is cut, not a lack of height.
    label.resize(90, label.heightForWidth(90));
    const QStringList lines = label.visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    // At 5000 pixels the text fits in one line, at 90 it fills the two allowed. A height of
    // exactly twice the single line shows that the label adds no space of its own around or
    // between lines.
    EXPECT_EQ(label.heightForWidth(90), 2 * label.heightForWidth(5000));

    // Markup and mnemonics are shown as written; every line break style breaks once.
    ElidedLabel plain(QStringLiteral("<b>A & B</b>\r\nnext\rlast"));
    // So wide that only the breaks in the text can split it. Counting "\r\n" as two breaks would
    // give an empty fourth line between the first and "next".
    plain.resize(2000, 200);
    EXPECT_EQ(plain.visibleLines(),
              (QStringList{QStringLiteral("<b>A & B</b>"), QStringLiteral("next"), QStringLiteral("last")}));
    EXPECT_FALSE(plain.isElided());

    // A break right at the limit still shows that more follows.
    ElidedLabel cut(QStringLiteral("first\nsecond"));
    // "first" fits easily in 2000 pixels, so the ellipsis can come only from the second line that
    // was dropped.
    cut.setMaxLines(1);
    cut.resize(2000, 50);
    ASSERT_EQ(cut.visibleLines().size(), 1);
    EXPECT_TRUE(cut.visibleLines().first().endsWith(QChar(0x2026)));
}

// The label is one pixel wider than its first line without the space after "see". If the line kept
// that space it would be wider than the label, and because it is aligned to the right the overflow
// would push the "C" out at the left. The test checks both the text of the lines and the pixels of
// the first column.
TEST(ElidedLabel, WrappedLinesKeepTheirFirstLetterInsideARightAlignedLabel)
{
    ElidedLabel label(QStringLiteral("Change a value or unit to see the conversion"));
    label.setLayoutDirection(Qt::RightToLeft);
    label.setPlacedByWindow(true);
    const QFontMetrics metrics(label.font());
    // Just wide enough for the first line without the space it breaks at.
    const int width = metrics.horizontalAdvance(QStringLiteral("Change a value or unit to see")) + 1;
    label.resize(width, label.heightForWidth(width));
    const QStringList lines = label.visibleLines();
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("Change a value or unit to see"));
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    // The "C" starts inside the label: no ink is cut at the leading (left) edge of the first line.
    const QImage image = label.grab().toImage();
    bool inkAtEdge = false;
    // Looks at column 0 for the height of the first line only. With black text on a white ground,
    // a lightness under 128 means ink.
    for (int y = 0; y < metrics.height(); ++y)
        inkAtEdge = inkAtEdge || image.pixelColor(0, y).lightness() < 128;
    EXPECT_FALSE(inkAtEdge);
}

namespace {

// The columns holding dark ink on a white ground, as {first, last}; {-1, -1} when there is none.
std::pair<int, int> inkColumns(const QImage& image, int fromRow = 0, int toRow = -1)
{
    // toRow is exclusive, and a negative value stands for the image's full height.
    if (toRow < 0)
        toRow = image.height();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = fromRow; y < toRow; ++y) {
            // Half of the lightness range separates black ink from the white ground, so pale
            // antialiased edges do not count. One dark pixel settles a column, and columns are
            // visited from left to right, so ink in columns 5 to 9 and in 14 gives {5, 14}: the
            // gap between is not reported.
            if (image.pixelColor(x, y).lightness() < 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Prepares a widget for inkColumns. The palette replaces the theme's colours, which in a dark
// theme would turn ink and ground around, and the background must be filled by the widget itself
// or the grab would not hold a sure white ground.
void paintBlackOnWhite(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace

// The label is 400 wide and its text much shorter, so its side shows in which half the ink lies.
// Text at the left must end before column 200, which is why the last column is checked, and text
// at the right must begin after it, which is why the first is. Digits and a colon have no strong
// direction of their own, so "12:30" goes by the window.
TEST(ElidedLabel, EachParagraphStartsAtItsOwnDirectionsEdge)
{
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection window;
        bool atLeft;
    };
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
    const std::vector<Case> cases{
        {"English in a right-to-left window", QStringLiteral("Model"), Qt::RightToLeft, true},
        {"Arabic in a right-to-left window", arabic, Qt::RightToLeft, false},
        {"digits follow the window", QStringLiteral("12:30"), Qt::RightToLeft, false},
        {"English in a left-to-right window", QStringLiteral("Model"), Qt::LeftToRight, true},
    };
    for (const Case& c : cases) {
        ElidedLabel label(c.text);
        label.setLayoutDirection(c.window);
        paintBlackOnWhite(label);
        label.resize(400, label.heightForWidth(400));
        const auto [first, last] = inkColumns(label.grab().toImage());
        // Without any ink first is -1, and the left-hand check would pass on an empty picture.
        ASSERT_GE(first, 0) << c.name;
        if (c.atLeft)
            EXPECT_LT(last, 200) << c.name;
        else
            EXPECT_GT(first, 200) << c.name;
    }
}

// A heading, and a plain label kept at the window's start, stand at the window's start edge
// whatever their text's direction: an English fallback in an Arabic window starts at the right,
// through text changes and a change of the window's direction.
TEST(ElidedLabel, HeadingsAndKeptLabelsStartAtTheWindowsEdge)
{
    AppHeading heading(QStringLiteral("Result"), 2);
    QLabel label(QStringLiteral("Model settings."));
    label.setWordWrap(true);
    // Asked for before the text and the direction change, so the setting has to survive both
    // instead of being worked out once from the first text.
    keepAtWindowStart(&label);
    label.setText(QStringLiteral("Received tasks"));
    for (QWidget* widget : {static_cast<QWidget*>(&heading), static_cast<QWidget*>(&label)}) {
        SCOPED_TRACE(widget->metaObject()->className());
        paintBlackOnWhite(*widget);
        for (const Qt::LayoutDirection window : {Qt::RightToLeft, Qt::LeftToRight}) {
            widget->setLayoutDirection(window);
            // heightForWidth is -1 for a widget whose height does not depend on its width; a
            // height of 40 then serves.
            widget->resize(400, widget->heightForWidth(400) > 0 ? widget->heightForWidth(400) : 40);
            const auto [first, last] = inkColumns(widget->grab().toImage());
            ASSERT_GE(first, 0);
            if (window == Qt::RightToLeft)
                EXPECT_GT(first, 200);
            else
                EXPECT_LT(last, 200);
        }
    }
}

// Every label and field left to Qt's own alignment keeps to the window's start edge once the
// application asks for it, through a change of the window's direction; a label aligned otherwise keeps its
// alignment, also one given after it showed.
TEST(LabelStartEdge, LabelsAndFieldsAlignedToTheirStartKeepToTheWindowsStartEdge)
{
    // Declared before the window, so it is destroyed after it and lives as long as the labels do.
    QObject owner;
    keepLabelsAtWindowStart(&owner);
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    // Without an alignment the label is left exactly as QLabel makes it, which is a different case
    // from passing the leading alignment explicitly.
    const auto add = [&](std::optional<Qt::Alignment> alignment) {
        auto* label = new QLabel(QStringLiteral("Arrange automatically"), &window);
        if (alignment)
            label->setAlignment(*alignment);
        column->addWidget(label);
        return label;
    };
    QLabel* plain = add(std::nullopt);
    QLabel* leading = add(Qt::AlignLeading | Qt::AlignTop);
    QLabel* centred = add(Qt::AlignCenter);
    QLabel* trailing = add(Qt::AlignTrailing | Qt::AlignVCenter);
    QLabel* absolute = add(Qt::AlignLeft | Qt::AlignAbsolute);
    QLabel* centredLater = add(std::nullopt);
    // A field's placeholder aligns by its text's direction too; a field aligned to its end keeps that.
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Search websites"));
    column->addWidget(field);
    auto* number = new QLineEdit(&window);
    number->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    column->addWidget(number);
    window.resize(400, 300);
    window.show();
    // The alignments are read only once the window is on screen, when the labels have been
    // polished and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Qt mirrors AlignLeft and AlignRight in a right-to-left widget unless AlignAbsolute is set,
    // and AlignLeading is the same value as AlignLeft. The start edge is therefore written as an
    // absolute right here. The vertical part is kept: plain stays centred and leading stays at the
    // top.
    EXPECT_EQ(plain->alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    EXPECT_EQ(leading->alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    EXPECT_EQ(centred->alignment(), Qt::AlignCenter);
    EXPECT_EQ(trailing->alignment(), Qt::AlignTrailing | Qt::AlignVCenter);
    // AlignAbsolute makes this left a deliberate side and not the start edge, so it must not turn
    // with the window.
    EXPECT_EQ(absolute->alignment(), Qt::AlignLeft | Qt::AlignAbsolute);
    EXPECT_EQ(field->alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    EXPECT_EQ(number->alignment(), Qt::AlignTrailing | Qt::AlignVCenter);
    // Drawn at the right: the English text no longer starts at the far side of the window.
    paintBlackOnWhite(*plain);
    const auto [first, last] = inkColumns(plain->grab().toImage());
    ASSERT_GE(first, 0);
    EXPECT_GT(first, plain->width() / 2);

    // Set after the label was already aligned to the window's start. The turn that follows must
    // not put the start alignment back over it.
    centredLater->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    window.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(plain->alignment(), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    EXPECT_EQ(centredLater->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // After the turn plain carries the same horizontal flags as this label, so the flags alone
    // can't tell which labels follow the window.
    EXPECT_EQ(absolute->alignment(), Qt::AlignLeft | Qt::AlignAbsolute);
    EXPECT_EQ(field->alignment(), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
}

TEST(ElidedLabel, AMixedArabicLineEndsWithItsEllipsisAtTheLeft)
{
    // Opens with a Latin name, then Arabic: in an Arabic window it reads right to left.
    const QString text =
        QStringLiteral("Velk ") +
        QStringLiteral("\u064A\u0639\u0631\u0636 \u0627\u0644\u0637\u0642\u0633 ").repeated(12);
    ElidedLabel label(text);
    label.setLayoutDirection(Qt::RightToLeft);
    // Twelve repeats of the Arabic words are far wider than 220 pixels, so one line is sure to be
    // cut.
    label.setMaxLines(1);
    paintBlackOnWhite(label);
    label.resize(220, label.heightForWidth(220));
    ASSERT_TRUE(label.isElided());
    const QImage image = label.grab().toImage();
    const QFontMetrics metrics(label.font());
    // The text is taken as centred vertically. With an image 20 high and a font 16 high of which
    // 12 is ascent, the line starts at row 2 and its baseline lies near row 14.
    const int textTop = (image.height() - metrics.height()) / 2;
    const auto [first, last] = inkColumns(image);
    ASSERT_GE(first, 0);
    // The leftmost glyph is the ellipsis: its dots sit low, nothing tall is drawn there.
    const int dots = metrics.horizontalAdvance(QChar(0x2026)) / 2;
    // Takes half an ellipsis's width from the leftmost ink, and the rows down to half the ascent:
    // in the example above rows 0 to 7. The dots sit at the baseline below that, so the piece
    // stays blank, while a tall letter standing there would leave ink in it.
    const QImage leftEnd = image.copy(first, 0, dots, textTop + metrics.ascent() / 2);
    EXPECT_EQ(inkColumns(leftEnd).first, -1);
}

TEST(ElidedLabel, ACutTextShowsItselfWholeInItsToolTip)
{
    const QString text = QStringLiteral("Pacific/Port Moresby <b>& co</b>");
    ElidedLabel label(text);
    label.setMaxLines(1);
    label.resize(60, label.heightForWidth(60));
    label.show();
    ASSERT_TRUE(label.isElided());
    // The tip is compared in its escaped form, because the text holds markup that must be readable
    // as typed and not turn into bold letters.
    EXPECT_EQ(label.toolTip(), plainToolTip(text));
    label.resize(2000, label.heightForWidth(2000));
    // Once the whole text fits, the label takes its own tip away again.
    EXPECT_TRUE(label.toolTip().isEmpty());

    // A tool tip the caller set stays, cut or not.
    label.setToolTip(QStringLiteral("Switch mode"));
    // The text is cut again at this width, which would bring the label's own tip back if it did
    // not give way to the caller's.
    label.resize(60, label.heightForWidth(60));
    EXPECT_EQ(label.toolTip(), QStringLiteral("Switch mode"));
}

TEST(ElidedLabel, LinesAreAsTallAsTheFallbackFontThatDrawsThem)
{
    // A Latin font has no Urdu letters; the fallback that draws them stands taller, and a line
    // sized by the Latin font alone cut the city name's top and bottom off.
    QFont latin(QStringLiteral("Noto Sans"));
    latin.setPixelSize(14);
    for (const QString& text : {QStringLiteral("\u06a9\u0631\u0627\u0686\u06cc"),
                                QStringLiteral("\u0646\u0626\u06cc \u062f\u06c1\u0644\u06cc \u00b7 Tokyo")}) {
        SCOPED_TRACE(text.toStdString());
        ElidedLabel label(text);
        label.setFont(latin);
        label.setMaxLines(1);
        // Lays the text out with Qt's own shaping, which brings in the fallback fonts, so the
        // line's ascent and descent are those of the fonts really used. QFontMetrics of the Latin
        // font would not show the difference.
        QTextLayout layout(text, latin);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(400);
        layout.endLayout();
        // Rounded up because a label has whole pixels: 13.2 above and 5.1 below the baseline make
        // 18.3 and need 19.
        const int drawn = int(std::ceil(line.ascent() + line.descent()));
        EXPECT_GE(label.heightForWidth(400), drawn);
        label.resize(400, label.heightForWidth(400));
        EXPECT_EQ(label.visibleLines(), QStringList{text});
    }
}

// A one-line label given exactly its preferred width shows its whole text: city names in Arabic
// were measured a little narrower than they are laid out, so "Tokyo" and "Paris" came out cut
// after two letters in a row with room to spare.
TEST(ElidedLabel, ItsPreferredWidthHoldsItsWholeText)
{
    // Five fonts, two directions and seven names make 70 labels. The fonts differ in weight, size
    // and letter spacing, because each of them changes how wide a shaped text comes out.
    ThemeContext::instance().apply(Brightness::light);
    const AppTheme& theme = ThemeContext::instance().theme();
    QList<QFont> fonts;
    for (const int weight : {400, 700}) {
        QFont font(QStringLiteral("Noto Sans"));
        font.setPixelSize(22);
        font.setWeight(QFont::Weight(weight));
        fonts.append(font);
    }
    // The clock card's and the page titles' styles, letter spacing included.
    for (const TextStyle& style : {theme.text.titleMedium, theme.text.titleLarge, theme.text.labelLarge})
        fonts.append(style.font(QFont()));
    for (const QFont& font : fonts) {
        const int weight = font.weight();
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            for (const QString& text :
                 {QStringLiteral("طوكيو"), QStringLiteral("باريس"), QStringLiteral("برلين"),
                  QStringLiteral("بكين"), QStringLiteral("سان فرانسيسكو"), QStringLiteral("کراچی"),
                  QStringLiteral("San Francisco")}) {
                SCOPED_TRACE(text.toStdString() + " " + std::to_string(weight) +
                             (direction == Qt::RightToLeft ? " rtl" : " ltr"));
                ElidedLabel label(text);
                label.setLayoutDirection(direction);
                label.setFont(font);
                label.setMaxLines(1);
                // Exactly the preferred size, with no pixel to spare: a hint that is even slightly
                // too narrow shows as an elided label.
                label.resize(label.sizeHint());
                EXPECT_FALSE(label.isElided());
                EXPECT_EQ(label.visibleLines(), QStringList{text});
            }
        }
    }
}

// Layouts ask for a label's preferred size many times a pass: it is measured once, and again only
// after what it depends on changed, and then it holds the new text whole.
TEST(ElidedLabel, ItsPreferredWidthIsMeasuredOnceUntilTheTextFontOrDirectionChange)
{
    ElidedLabel label(QStringLiteral("Tokyo"));
    label.setMaxLines(1);
    const QSize first = label.sizeHint();
    // shapings() counts how often the text was laid out. It is read after the first hint, so that
    // a second hint that leaves it unchanged proves the size was remembered.
    const int shaped = label.shapings();
    EXPECT_EQ(label.sizeHint(), first);
    EXPECT_EQ(label.shapings(), shaped);

    // The changes run in this order on the same label and add up: the font change meets the longer
    // text and the direction change meets both. Each remembered size has to be dropped by the
    // setter alone, since nothing else tells the label to measure again.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"text", [&] { label.setText(QStringLiteral("San Francisco, California")); }},
        {"font",
         [&] {
             QFont bigger = label.font();
             bigger.setPixelSize(30);
             label.setFont(bigger);
         }},
        {"direction", [&] { label.setLayoutDirection(Qt::RightToLeft); }},
    };
    int before = label.sizeHint().width();
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const int shapedBefore = label.shapings();
        c.change();
        const QSize hint = label.sizeHint();
        // Asks only for more layouts than before, not for a certain number, as one measurement may
        // take several.
        EXPECT_GT(label.shapings(), shapedBefore);
        // A longer text and a bigger font must widen the label, while a turned direction need not.
        // The string_view compares the characters; two char pointers would compare addresses.
        if (std::string_view(c.what) != "direction") {
            EXPECT_GT(hint.width(), before);
        }
        label.resize(hint);
        EXPECT_FALSE(label.isElided());
        before = hint.width();
    }
}

// A theme change gives a label the same style in other colours: it paints them, its lines as laid
// out before.
TEST(ElidedLabel, AStyleInOtherColoursKeepsItsLinesLaidOut)
{
    ElidedLabel label(QStringLiteral("Daily Fortune Sign"));
    TextStyle style;
    style.size = 16;
    style.weight = 600;
    style.color = QColor(10, 20, 30);
    label.setTextStyle(style);
    label.resize(label.sizeHint());
    // Adds a second laid-out width beside the preferred one. Both have to survive the colour
    // change, because the same two calls are repeated before the count is compared.
    label.heightForWidth(80);
    const int shaped = label.shapings();
    style.color = QColor(240, 230, 220);
    label.setTextStyle(style);
    label.sizeHint();
    label.heightForWidth(80);
    EXPECT_EQ(label.shapings(), shaped);
    const QImage painted = label.grab().toImage();
    bool newColour = false;
    // One pixel of exactly the new colour is enough, as found inside a stroke; the antialiased
    // edges are blends. This guards against keeping the old picture along with the old lines.
    for (int y = 0; y < painted.height() && !newColour; ++y)
        for (int x = 0; x < painted.width() && !newColour; ++x)
            newColour = painted.pixelColor(x, y) == style.color;
    EXPECT_TRUE(newColour);
    // Another size lays the lines out again.
    style.size = 20;
    label.setTextStyle(style);
    label.sizeHint();
    EXPECT_GT(label.shapings(), shaped);
}

TEST(IconBesideText, StandsTheButtonTokensGapFromTheText)
{
    ThemeContext::instance().apply(Brightness::light);
    // The expected gap comes from the button styles, so changing the token does not break this
    // test.
    const int gap = AppButtonStyles::base().iconTextGap;
    // As wide as its label, and stretched across a card in an application running right to left:
    // the icon stays beside the text, the pair in the middle.
    for (const bool stretched : {false, true}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(std::string(direction == Qt::LeftToRight ? "ltr" : "rtl") +
                         (stretched ? " stretched" : ""));
            QPixmap square(16, 16);
            square.fill(Qt::red);
            QPushButton button(QStringLiteral("Import by rule"));
            AppButtonStyles::setKind(&button, ButtonKind::outlined);
            setIconBesideText(&button, QIcon(square), 16);
            QApplication::setLayoutDirection(direction);
            button.resize(stretched ? QSize(420, button.sizeHint().height()) : button.sizeHint());
            const QImage image = button.grab().toImage();
            // Put back right after the picture is taken and before the first ASSERT, which leaves
            // the test when it fails and would hand a right-to-left application to the tests that
            // follow.
            QApplication::setLayoutDirection(Qt::LeftToRight);
            // Columns holding the red icon and columns holding the (blue) text, in the button's
            // middle band.
            int iconFirst = -1, iconLast = -1, textFirst = -1, textLast = -1;
            // Skips two columns at both sides to stay clear of the outline, and looks at twelve
            // rows around the middle: rows 14 to 25 of a button 40 high.
            for (int x = 2; x < image.width() - 2; ++x) {
                bool icon = false;
                bool text = false;
                for (int y = image.height() / 2 - 6; y < image.height() / 2 + 6; ++y) {
                    const QColor color = image.pixelColor(x, y);
                    // Colours are told apart by which channel leads and by how much. Pure red
                    // gives 255, well over 80, and a grey or white pixel gives 0 in both tests, so
                    // the ground counts as neither.
                    icon = icon || color.red() - std::max(color.green(), color.blue()) > 80;
                    text = text || color.blue() - color.red() > 40;
                }
                if (icon) {
                    iconFirst = iconFirst < 0 ? x : iconFirst;
                    iconLast = x;
                } else if (text) {
                    textFirst = textFirst < 0 ? x : textFirst;
                    textLast = x;
                }
            }
            ASSERT_GE(iconFirst, 0);
            ASSERT_GE(textFirst, 0);
            // The icon must keep its 16 pixels: neither scaled by the button nor partly covered by
            // the text.
            EXPECT_EQ(iconLast - iconFirst + 1, 16);
            // Counts the columns strictly between the two: an icon that ends at column 30 and text
            // that starts at 39 leave 8. Right to left the text comes first, so the ends change
            // roles.
            const int between =
                direction == Qt::LeftToRight ? textFirst - iconLast - 1 : iconFirst - textLast - 1;
            // A letter's own side bearing moves it by a pixel or two.
            EXPECT_GE(between, gap - 1);
            EXPECT_LE(between, gap + 2);
            // Takes the outer ends of icon and text together, so the middle is that of the pair in
            // either direction. In the stretched button this fails if the icon stays at the edge
            // while the text is centred.
            const int middle = (std::min(iconFirst, textFirst) + std::max(iconLast, textLast)) / 2;
            EXPECT_NEAR(middle, image.width() / 2, 4);
        }
    }
}

TEST(ElidingComboBox, ANarrowBoxEndsItsChoiceWithAnEllipsis)
{
    ElidingComboBox box;
    box.addItems({QStringLiteral("5 minutes"), QStringLiteral("Custom duration")});
    box.setCurrentIndex(1);
    box.resize(2000, box.sizeHint().height());
    box.show();
    EXPECT_EQ(box.shownText(), QStringLiteral("Custom duration"));
    EXPECT_TRUE(box.toolTip().isEmpty());
    // Room for "Custom du" and 30 pixels more, too little for the whole choice with the box's own
    // parts beside it.
    box.resize(box.fontMetrics().horizontalAdvance(QStringLiteral("Custom du")) + 30,
               box.sizeHint().height());
    EXPECT_TRUE(box.shownText().endsWith(QChar(0x2026))) << box.shownText().toStdString();
    EXPECT_EQ(box.toolTip(), plainToolTip(QStringLiteral("Custom duration")));
    box.setCurrentIndex(0);
    // Whether the shorter choice fits here depends on the font and the style, so only the rule is
    // checked: a tip may stay only while the shown text differs from the whole one.
    EXPECT_TRUE(box.toolTip().isEmpty() || box.shownText() != box.currentText());
}

TEST(AppEmptyState, ActionFollowsTheMessage)
{
    ThemeContext::instance().apply(Brightness::light);
    AppEmptyState bare(AppIcon::empty, QStringLiteral("Nothing saved yet"));
    // The height follows from the width when the widget offers that, and from the size hint when
    // heightForWidth gives -1.
    bare.resize(400, bare.heightForWidth(400) > 0 ? bare.heightForWidth(400) : bare.sizeHint().height());
    bare.show();
    // Lets the pending layout run; before that the children's positions are not final.
    QApplication::processEvents();
    EXPECT_EQ(bare.action(), nullptr);
    EXPECT_EQ(bare.messageLabel()->textStyle().size, 16); // body large
    EXPECT_EQ(bare.messageLabel()->textStyle().color,
              ThemeContext::instance().theme().scheme.onSurfaceVariant);
    const QRect badge = bare.badge()->geometry();
    EXPECT_EQ(badge.size(), QSize(48, 48));
    EXPECT_EQ(bare.badge()->mapTo(&bare, QPoint(0, 0)).y(), AppEmptyState::kPaddingVertical);
    const int messageTop = bare.messageLabel()->mapTo(&bare, QPoint(0, 0)).y();
    // From the top: the vertical padding, the badge 48 high, then the gap to the message. mapTo is
    // needed because geometry() counts from the direct parent, which is an inner column and not
    // the state itself.
    EXPECT_EQ(messageTop, AppEmptyState::kPaddingVertical + 48 + AppEmptyState::kIconToMessage);

    auto* action = new QPushButton(QStringLiteral("Add"));
    AppEmptyState withAction(AppIcon::empty, QStringLiteral("Nothing saved yet"), action);
    withAction.resize(400, withAction.sizeHint().height());
    withAction.show();
    QApplication::processEvents();
    const QWidget* message = withAction.messageLabel();
    // The point at y = height() lies just below the message's last row, so the gap can be added
    // without a correction by one.
    const int messageBottom = message->mapTo(&withAction, QPoint(0, message->height())).y();
    EXPECT_EQ(action->mapTo(&withAction, QPoint(0, 0)).y(), messageBottom + AppEmptyState::kMessageToAction);
    // Only as high as its content.
    EXPECT_EQ(withAction.sizeHint().height(),
              action->mapTo(&withAction, QPoint(0, action->height())).y() + AppEmptyState::kPaddingVertical);

    // Never wider than 720, centred.
    AppEmptyState wide(AppIcon::empty, QStringLiteral("x"));
    wide.resize(1200, 200);
    wide.show();
    QApplication::processEvents();
    const QWidget* column = wide.badge()->parentWidget();
    EXPECT_LE(column->width(), AppEmptyState::kMaxWidth);
    // A column at the full 720 starts at (1200 - 720) / 2 = 240. A narrower one is centred by the
    // same sum.
    EXPECT_EQ(column->x(), (1200 - column->width()) / 2);
}

TEST(AppTextLink, IsALinkOfAtLeast48AndRunsItsAction)
{
    int runs = 0;
    AppTextLink link(QStringLiteral("Search & reference"), [&runs] { ++runs; });
    EXPECT_GE(link.sizeHint().width(), 48);
    EXPECT_GE(link.sizeHint().height(), 48);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&link)->role(), QAccessible::Link);
    // The link is a button, where a single "&" marks a mnemonic. linkText gives back the text as
    // it was passed in, whatever the button needs to show it.
    EXPECT_EQ(link.linkText(), QStringLiteral("Search & reference"));
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.font().weight(), QFont::DemiBold);
    link.resize(link.sizeHint());
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // No shortcut came from the ampersand.
    EXPECT_TRUE(link.shortcut().isEmpty());
}

TEST(AppTextSection, HeadingThenChildrenEightApart)
{
    AppTextSection section(QStringLiteral("Details"), 2);
    auto* child = new QWidget;
    child->setFixedHeight(20);
    section.addWidget(child);
    section.resize(300, section.sizeHint().height());
    section.show();
    QApplication::processEvents();
    EXPECT_EQ(section.heading()->level(), 2);
    EXPECT_EQ(section.heading()->maxLines(), 0);
    // QRect::bottom() is the last row inside, hence the 1: a heading 24 high from row 0 has its
    // bottom at 23, and with a spacing of 8 the child starts at 32.
    EXPECT_EQ(child->y(), section.heading()->geometry().bottom() + 1 + AppTextSection::kSpacing);
    EXPECT_EQ(child->width(), 300);
}

TEST(AppDropdown, MenuHeightLimit)
{
    struct Case {
        int screen;
        int limit;
    };
    // The pairs fit 68 percent of the screen's height with a cap of 416: 500 gives 340, 600 gives
    // 408, while 800 would give 544 and stops at 416.
    for (const Case& c : {Case{500, 340}, Case{800, 416}, Case{600, 408}, Case{2000, 416}})
        EXPECT_EQ(AppDropdownBase::menuHeightLimit(c.screen), c.limit) << c.screen;
}

// With no callback there is nobody to tell of a choice, so the button is disabled and openMenu
// refuses: it returns false and menu() stays null. Callers have to check the result before they
// use the menu. Setting a callback later enables the button again.
TEST(AppDropdown, DisabledWithoutACallback)
{
    AppDropdown<int> dropdown(QStringLiteral("Pick"), 1, {1, 2, 3},
                              [](const int& v) { return QString::number(v); });
    EXPECT_FALSE(dropdown.isEnabled());
    EXPECT_FALSE(dropdown.openMenu());
    EXPECT_EQ(dropdown.menu(), nullptr);
    dropdown.setOnSelected([](const int&) {});
    EXPECT_TRUE(dropdown.isEnabled());
}

TEST(AppDropdown, ALongLabelInAScrollingMenuIsNotCut)
{
    test::useBuiltIcons();
    QStringList labels;
    for (int i = 0; i < 15; ++i)
        labels << QStringLiteral("Lang %1").arg(i);
    // Becomes entry 10 and moves "Lang 10" to 11. It stands low in the list on purpose, so the
    // menu's width has to come from all the entries and not from those in view at first.
    labels.insert(10, QStringLiteral("Naijá (Nigerian Pidgin)"));
    QList<int> values;
    for (int i = 0; i < labels.size(); ++i)
        values << i;
    QWidget window;
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Language"), 0, values, [labels](const int& v) { return labels.at(v); },
        [](const int&) {}, &window);
    // Fixes the height the limit is worked out from, whatever the real screen is. For 600 the
    // limit is 408, and sixteen entries of 48 need 768, so the menu scrolls.
    dropdown->setScreenHeightForLayout(600);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(dropdown->openMenu());
    test::drainEvents();
    QAbstractButton* naija = nullptr;
    for (QAbstractButton* entry : menuEntries(*dropdown))
        if (entry->property("label").toString() == labels.at(10))
            naija = entry;
    ASSERT_NE(naija, nullptr);
    // Measured in the theme's body style applied to the entry's font, since the font of the button
    // alone need not be the one its label is drawn in.
    const QFontMetrics metrics(ThemeContext::instance().theme().text.bodyLarge.font(naija->font()));
    // Label, the paddings at both ends, the check mark and its gap.
    EXPECT_GE(naija->width(), metrics.horizontalAdvance(labels.at(10)) + 2 * 16 + 20 + 12);
    dropdown->menu()->close();
}

// Without a compositor an X server shows a translucent window's clear pixels black: the menu is
// opaque there, its corners filled, and rounded over what lies behind only where it is composited.
TEST(AppDropdown, TheMenuIsSquareAndOpaqueWhereWindowsAreNotComposited)
{
    test::useBuiltIcons();
    QWidget window;
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 0, {1, 2, 3}, [](const int& v) { return QString::number(v); },
        [](const int&) {}, &window);
    window.resize(300, 200);
    window.show();
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited);
        // Set before the menu opens, because the new menu window takes its translucency from it.
        // Both cases then run the same way on any desktop.
        setTranslucentWindowsCompositedOverride(composited);
        ASSERT_TRUE(dropdown->openMenu());
        test::drainEvents();
        QWidget* menu = dropdown->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->testAttribute(Qt::WA_TranslucentBackground), composited);
        const QImage look = menu->grab().toImage();
        const QColor corner = look.pixelColor(0, 0);
        if (composited) {
            EXPECT_EQ(corner.alpha(), 0);
        } else {
            EXPECT_EQ(corner.alpha(), 255);
            // The outline runs through the corner (antialiased by a shade).
            const QColor outline = ThemeContext::instance().theme().scheme.outlineVariant;
            // Adds up the differences of the three channels, so 4 in each still passes and a black
            // corner does not unless the outline itself is nearly black.
            EXPECT_LE(std::abs(corner.red() - outline.red()) + std::abs(corner.green() - outline.green()) +
                          std::abs(corner.blue() - outline.blue()),
                      12)
                << corner.name().toStdString();
        }
        menu->close();
        // close() does not clear menu() at once. The next round must open a fresh menu, made under
        // the other setting, so the old one has to be gone first.
        ASSERT_TRUE(test::waitUntil([&] { return dropdown->menu() == nullptr; }));
    }
    // Removes the override, which is not tied to this test's widgets and would stay in force.
    setTranslucentWindowsCompositedOverride(std::nullopt);
}

// Tabbed to, the face draws the ring the other buttons draw; the faint state layer alone was
// too little to find the keyboard by.
TEST(AppDropdown, TheKeyboardFocusDrawsARing)
{
    test::useBuiltIcons();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 0, {1, 2}, [](const int& v) { return QString::number(v); }, [](const int&) {},
        &window);
    dropdown->setFaceIcon(AppIcon::language);
    column->addWidget(before);
    column->addWidget(dropdown);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The focus starts on the other button, so the idle picture shows the drop-down without focus
    // and the Tab that follows really moves onto it.
    before->setFocus(Qt::OtherFocusReason);
    const QImage idle = lookOnWhite(dropdown);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(dropdown->hasFocus());
    // More than 96 of 255 in some channel, which a faint tint does not reach but a drawn ring
    // does.
    EXPECT_GT(strongestChange(idle, lookOnWhite(dropdown)), 96);
}

TEST(AppDropdown, TheRingStaysWhenItsMenuClosesBackOntoIt)
{
    test::useBuiltIcons();
    // The keyboard layer tells which focus the keys moved; without it no control shows a ring.
    KeyboardNavigation::install();
    // Opened from the keyboard, closed with Escape or by choosing an entry: the keyboard is back on
    // the button and so is the mark that shows where it is.
    for (const Qt::Key closeKey : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(closeKey);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        auto* dropdown = new AppDropdown<int>(
            QStringLiteral("Pick"), 0, {1, 2}, [](const int& v) { return QString::number(v); },
            [](const int&) {}, &window);
        dropdown->setFaceIcon(AppIcon::language);
        column->addWidget(before);
        column->addWidget(dropdown);
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        before->setFocus(Qt::OtherFocusReason);
        const QImage idle = lookOnWhite(dropdown);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(dropdown->hasFocus());
        QTest::keyClick(dropdown, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return dropdown->menu() && dropdown->menu()->isVisible(); }));
        QWidget* menu = dropdown->menu();
        // The key goes to the entry that has the focus, as a real key press would, or to the menu
        // itself when no child has it.
        QTest::keyClick(menu->focusWidget() ? menu->focusWidget() : menu, closeKey);
        ASSERT_TRUE(test::waitUntil([&] { return dropdown->menu() == nullptr; }));
        // Offscreen leaves no window active once the menu's window goes; the focus comes back
        // with the window's activation then, as it does from a menu on a desktop.
        if (!QApplication::activeWindow()) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        test::drainEvents();
        ASSERT_TRUE(dropdown->hasFocus());
        // Compared with the picture taken before any focus, so the ring must be there in full and
        // not merely look as it did when the menu opened.
        EXPECT_GT(strongestChange(idle, lookOnWhite(dropdown)), 96);
    }
}

TEST(AppDropdown, OneCheckMarkAndChoosingCallsBack)
{
    test::useBuiltIcons();
    QList<int> chosen;
    QWidget window;
    // The current value is 2, the second of {1, 2, 3}, so the mark belongs on entry 1. Values and
    // positions differ by one throughout this test.
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Search & reference"), 2, {1, 2, 3},
        [](const int& v) { return QStringLiteral("Item %1").arg(v); },
        [&chosen](const int& v) { chosen.append(v); }, &window);
    dropdown->setFaceIcon(AppIcon::language);
    window.resize(300, 200);
    window.show();
    EXPECT_GE(dropdown->sizeHint().width(), 48);
    EXPECT_GE(dropdown->sizeHint().height(), 48);
    EXPECT_FALSE(dropdown->toolTip().isEmpty());

    ASSERT_TRUE(dropdown->openMenu());
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_EQ(menuEntries(*dropdown).size(), 3);
    EXPECT_EQ(checkedCount(*dropdown), 1);
    EXPECT_TRUE(menuEntries(*dropdown).at(1)->property("current").toBool());
    EXPECT_GE(dropdown->menu()->width(), AppDropdownBase::kMenuMinWidth);
    EXPECT_LE(dropdown->menu()->width(), AppDropdownBase::kMenuMaxWidth);
    EXPECT_EQ(menuEntries(*dropdown).at(0)->height(), 48);
    // Right below the button.
    EXPECT_EQ(dropdown->menu()->geometry().top(), dropdown->mapToGlobal(QPoint(0, dropdown->height())).y());

    // Choosing the current value still calls back.
    QTest::mouseClick(menuEntries(*dropdown).at(1), Qt::LeftButton);
    test::waitUntil([&] { return dropdown->menu() == nullptr && !chosen.isEmpty(); });
    EXPECT_EQ(chosen, QList<int>{2});

    // The arrow keys move onto an entry from wherever the focus starts and Return chooses it.
    ASSERT_TRUE(dropdown->openMenu());
    // Sent to the menu and not to an entry, so the menu itself has to pass the focus on. Which
    // entry that is stays open; the test reads it back.
    QTest::keyClick(dropdown->menu(), Qt::Key_Down);
    const int focused =
        int(menuEntries(*dropdown).indexOf(qobject_cast<QAbstractButton*>(dropdown->menu()->focusWidget())));
    ASSERT_GE(focused, 0);
    QTest::keyClick(dropdown->menu(), Qt::Key_Return);
    test::waitUntil([&] { return dropdown->menu() == nullptr && chosen.size() == 2; });
    // The entry's value is its position plus one: a focus on entry 2 adds 3 to the list.
    EXPECT_EQ(chosen, (QList<int>{2, focused + 1}));
    // Reset to a known list, so the checks after the dismissal do not depend on the entry the
    // arrow key reached.
    chosen = {2};

    // Dismissing calls nothing.
    ASSERT_TRUE(dropdown->openMenu());
    QTest::keyClick(dropdown->menu(), Qt::Key_Escape);
    test::waitUntil([&] { return dropdown->menu() == nullptr; });
    // A callback that came late would run here, before the list is compared.
    test::drainEvents();
    EXPECT_EQ(chosen, QList<int>{2});

    // A current value that is not listed checks nothing.
    dropdown->setCurrent(9);
    // 9 is not among {1, 2, 3}. The menu must still open, with no entry marked, instead of falling
    // back to the first.
    ASSERT_TRUE(dropdown->openMenu());
    EXPECT_EQ(checkedCount(*dropdown), 0);
    dropdown->menu()->close();
}

TEST(AppDropdown, LongMenusStopAtTheScreenLimitAndScroll)
{
    QList<int> values;
    // Thirty entries of 48 need 1440 pixels, far more than either limit, so the height found is
    // the limit itself.
    for (int i = 0; i < 30; ++i)
        values.append(i);
    QWidget window;
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 0, values, [](const int& v) { return QString::number(v); }, [](const int&) {},
        &window);
    dropdown->setFaceIcon(AppIcon::language);
    window.show();
    for (const auto& [screen, limit] : {std::pair{500, 340}, std::pair{800, 416}}) {
        dropdown->setScreenHeightForLayout(screen);
        ASSERT_TRUE(dropdown->openMenu());
        EXPECT_EQ(dropdown->menu()->height(), limit) << screen;
        dropdown->menu()->close();
        test::waitUntil([&] { return dropdown->menu() == nullptr; });
    }
}

TEST(AppMenuPlacement, InsideTheWindowAndNeverOverItsOpener)
{
    // Input and result of one placement. The rectangles are x, y, width and height in one shared
    // coordinate system, and wanted is the size the menu would like before it is cut to the room
    // there is.
    struct Case {
        const char* name;
        QRect opener;
        QSize wanted;
        QRect window;
        bool rightToLeft;
        QRect expected;
    };
    const QRect screen(0, 0, 1280, 1024);
    // Below comes first: an opener from 10 to 58 puts the menu at 58. An opener at 500 in a window
    // 600 high leaves 52 below but 500 above, so 300 high starts at 200. When neither side is
    // enough the larger one wins and the menu shrinks: an opener from 100 to 148 in a window of
    // 400 leaves 252 below against 100 above, one from 250 to 298 leaves 250 above against 102
    // below.
    const Case cases[] = {
        {"fits below", {10, 10, 48, 48}, {200, 300}, {0, 0, 800, 600}, false, {10, 58, 200, 300}},
        {"no room below, room above",
         {10, 500, 48, 48},
         {200, 300},
         {0, 0, 800, 600},
         false,
         {10, 200, 200, 300}},
        {"neither fits, more room below",
         {10, 100, 48, 48},
         {200, 500},
         {0, 0, 800, 400},
         false,
         {10, 148, 200, 252}},
        {"neither fits, more room above",
         {10, 250, 48, 48},
         {200, 500},
         {0, 0, 800, 400},
         false,
         {10, 0, 200, 250}},
        {"a screen-high menu under a bar's title",
         {16, 8, 300, 56},
         {288, 696},
         {0, 0, 1280, 720},
         false,
         {16, 64, 288, 656}},
        {"right to left", {700, 10, 48, 48}, {200, 100}, {0, 0, 800, 600}, true, {548, 58, 200, 100}},
        {"kept from the window's end",
         {760, 10, 48, 48},
         {200, 100},
         {0, 0, 800, 600},
         false,
         {600, 58, 200, 100}},
        {"a window too short lends the screen",
         {10, 10, 48, 48},
         {200, 300},
         {0, 0, 800, 60},
         false,
         {10, 58, 200, 300}},
    };
    for (const Case& c : cases) {
        // Sideways the menu shares the opener's start edge: right to left the opener ends at 700 +
        // 48 = 748, so a menu 200 wide starts at 548. An opener at 760 would push it past the
        // window's end, so it moves back to 800 - 200 = 600.
        const QRect placed = appMenuGeometry(c.opener, c.wanted, c.window, screen, c.rightToLeft);
        EXPECT_EQ(placed, c.expected) << c.name;
        // Touching is allowed: an opener that covers rows 10 to 57 and a menu that starts at 58 do
        // not intersect. The menu gives up height before it covers the control that opened it.
        EXPECT_FALSE(placed.intersects(c.opener)) << c.name;
    }
}

TEST(AppDropdown, AMenuInAShortWindowOpensAboveWhenOnlyThatSideHasRoom)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 0, {1, 2, 3, 4}, [](const int& v) { return QString::number(v); },
        [](const int&) {}, &window);
    dropdown->setFaceIcon(AppIcon::language);
    // The stretch takes the free height and keeps the button at the bottom of the window, which
    // leaves hardly any room under it.
    column->addStretch();
    column->addWidget(dropdown);
    window.resize(300, 280);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Window and opener are mapped to the screen, as the menu's geometry is given there.
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect opener(dropdown->mapToGlobal(QPoint(0, 0)), dropdown->size());
    ASSERT_TRUE(dropdown->openMenu());
    const QRect menu = dropdown->menu()->geometry();
    EXPECT_EQ(menu.height(), 4 * AppDropdownBase::kEntryHeight + 2 * AppDropdownBase::kMenuPadding);
    // bottom() is the menu's last row, so one above the opener's first row means they touch
    // without a gap or an overlap.
    EXPECT_EQ(menu.bottom(), opener.top() - 1);
    EXPECT_TRUE(inside.contains(menu));
    dropdown->menu()->close();
    test::waitUntil([&] { return dropdown->menu() == nullptr; });
}

TEST(SafeText, ToolTipsAndMnemonics)
{
    // Qt reads a single "&" in a button's text as the mark of a mnemonic and shows a doubled one
    // as the character itself.
    EXPECT_EQ(escapeMnemonic(QStringLiteral("Search & reference")), QStringLiteral("Search && reference"));
    const QString tip = plainToolTip(QStringLiteral("<b>bold</b> & more"));
    // Looks for the escaped text inside the tip instead of comparing the whole, which leaves room
    // for markup around it.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; more"))) << tip.toStdString();
    // An empty text must give an empty tip and not empty markup, because Qt shows no tool tip for
    // an empty string.
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

TEST(ThemeContext, AppliesPaletteAndStyleSheetToTheApplication)
{
    ThemeContext::instance().apply(Brightness::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF111521));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QMenu")));
    int changes = 0;
    // The connection ends with this object. It is declared after the counter and so destroyed
    // before it, and the long-lived context never calls a lambda whose counter is gone.
    QObject guard;
    QObject::connect(&ThemeContext::instance(), &ThemeContext::changed, &guard, [&changes] { ++changes; });
    QWidget toolbox;
    DashboardPalette::scope(&toolbox);
    ThemeContext::instance().apply(Brightness::light);
    // One apply announces itself once, so listeners restyle once per change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFFF4F6FC));
    EXPECT_EQ(toolbox.palette().color(QPalette::Window), QColor::fromRgba(0xFFF4F6FC));
    ThemeContext::instance().apply(Brightness::dark);
    // In the light theme the toolbox shares the window colour of the application; only the dark
    // one, 0xFF101214 against 0xFF111521, shows that the scope is still in force after two
    // changes.
    EXPECT_EQ(toolbox.palette().color(QPalette::Window), QColor::fromRgba(0xFF101214));
    EXPECT_TRUE(DashboardPalette::isScoped(&toolbox));
    ThemeContext::instance().apply(Brightness::light);
}

TEST(ThemeContext, TextFollowsThePlatformTextScale)
{
    ThemeContext::instance().apply(Brightness::light);
    AppHeading heading(QStringLiteral("Scaled"), 1);
    EXPECT_EQ(heading.font().pixelSize(), 24);
    PlatformAppearance::Overrides larger;
    larger.textScale = 1.5;
    // No apply follows: the context has to rebuild its themes on the new scale by itself and tell
    // the heading, which already exists.
    PlatformAppearance::instance().setOverrides(larger);
    // 24 times 1.5 is 36. The dashboard theme is scaled along with the application's: its body
    // text goes from 16 to 24.
    EXPECT_EQ(ThemeContext::instance().theme().text.headlineSmall.size, 36);
    EXPECT_EQ(ThemeContext::instance().dashboardTheme().text.bodyLarge.size, 24);
    EXPECT_EQ(heading.font().pixelSize(), 36);
    PlatformAppearance::instance().clearOverrides();
    EXPECT_EQ(heading.font().pixelSize(), 24);
}

TEST(AppDropdown, OpensUnderItsStartEdgeInRightToLeft)
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(400, 300);
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 1, {1, 2}, [](const int& v) { return QString::number(v); }, [](const int&) {},
        &window);
    dropdown->setFaceIcon(AppIcon::language);
    dropdown->setGeometry(300, 10, 60, 48);
    window.show();
    ASSERT_TRUE(dropdown->openMenu());
    const QRect menu = dropdown->menu()->geometry();
    // Right to left the start edge is the right one. right() is the last column inside, hence the
    // width less one: the button covers columns 300 to 359 of the window and the menu ends at 359
    // too.
    EXPECT_EQ(menu.right(), dropdown->mapToGlobal(QPoint(dropdown->width() - 1, 0)).x());
    EXPECT_EQ(dropdown->menu()->layoutDirection(), Qt::RightToLeft);
    dropdown->menu()->close();
}

// The callback deletes the window and with it the button that is still handling the choice. After
// it returns, the drop-down must not touch its own members. The test likewise looks only at the
// guard, which turns null when the window dies, and at the counter, as its other pointers are
// dangling by then.
TEST(AppDropdown, CallbackMayDestroyTheButton)
{
    auto* window = new QWidget;
    QPointer<QWidget> guard(window);
    int calls = 0;
    auto* dropdown = new AppDropdown<int>(
        QStringLiteral("Pick"), 1, {1, 2}, [](const int& v) { return QString::number(v); },
        [window, &calls](const int&) {
            ++calls;
            delete window;
        },
        window);
    window->show();
    ASSERT_TRUE(dropdown->openMenu());
    QTest::mouseClick(menuEntries(*dropdown).at(0), Qt::LeftButton);
    test::waitUntil([&] { return guard.isNull(); });
    EXPECT_EQ(calls, 1);
}

namespace {

// The colour a widget shows a few pixels in from its left edge, halfway down.
QColor shownFill(QWidget* widget)
{
    // Six pixels in is past the border, and halfway down keeps clear of the rounded corners.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

} // namespace

// The text of an editable drop-down (the fuel sheet's currency) has the drop-down's whole inner
// height: a field border and padding of its own inside it cut the dots off Arabic letters.
TEST(AppStyleSheet, AnEditableDropDownsTextHasTheFieldsInnerHeight)
{
    ThemeContext::instance().apply(Brightness::light);
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(
        QStringLiteral("\u0639\u0645\u0644\u0629 \u063a\u064a\u0631 \u0645\u062d\u062f\u062f\u0629"));
    // As high as the other fields, as its screen keeps it.
    QComboBox plain;
    plain.addItem(combo.itemText(0));
    // Polishing applies the style sheet. The size hints read below would otherwise be those of an
    // unstyled box.
    plain.ensurePolished();
    combo.ensurePolished();
    combo.resize(combo.sizeHint().width(), plain.sizeHint().height());
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    QLineEdit* edit = combo.lineEdit();
    ASSERT_NE(edit, nullptr);
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // initFrom fills in what all widgets share but not the frame's width, which the style needs to
    // work out the room left for the text.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    QTextLayout layout(combo.currentText(), edit->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The needed height comes from the laid-out line, fallback fonts for the Arabic letters
    // included, and is rounded up to whole pixels.
    EXPECT_GE(text.height(), int(std::ceil(line.ascent() + line.descent())))
        << text.height() << " in a line edit " << edit->height() << " high";
}

TEST(AppStyleSheet, DisabledButtonsAndDropDownsLookDisabledAndFocusShowsARing)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        const ColorScheme& scheme = ThemeContext::instance().theme().scheme;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* tonal = new QPushButton(QStringLiteral("Format JSON"));
        AppButtonStyles::setKind(tonal, ButtonKind::tonal);
        auto* filled = new QPushButton(QStringLiteral("Start"));
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("5 minutes"), QStringLiteral("10 minutes")});
        auto* other = new QPushButton(QStringLiteral("Other"));
        for (QWidget* w : std::initializer_list<QWidget*>{tonal, filled, combo, other})
            column->addWidget(w);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The enabled colours are taken first, since the checks below compare every control with
        // its own earlier look.
        const QColor tonalOn = shownFill(tonal);
        const QColor filledOn = shownFill(filled);
        const QColor comboOn = shownFill(combo);
        EXPECT_EQ(tonalOn.rgb(), scheme.secondaryContainer.rgb());
        tonal->setEnabled(false);
        filled->setEnabled(false);
        combo->setEnabled(false);
        EXPECT_NE(shownFill(tonal).rgb(), tonalOn.rgb()) << int(brightness);
        EXPECT_EQ(shownFill(tonal).rgb(), shownFill(filled).rgb()) << "one disabled look for every kind";
        EXPECT_NE(shownFill(filled).rgb(), filledOn.rgb());
        EXPECT_NE(shownFill(combo).rgb(), comboOn.rgb());

        // The keyboard focus draws a ring along the edge without moving anything.
        other->clearFocus();
        // Taken before the focus arrives, so a ring that widened the border and moved the button
        // would be noticed.
        const QRect before = other->geometry();
        const QColor edge = other->grab().toImage().pixelColor(other->width() / 2, 0);
        // The user on the keyboard (a key pressed), Tab reaches the button.
        QTest::keyClick(&window, Qt::Key_Shift);
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(other->hasFocus());
        EXPECT_EQ(other->grab().toImage().pixelColor(other->width() / 2, 0).rgb(), scheme.onSurface.rgb());
        // Makes the check above mean something: if the edge had the ring's colour without focus as
        // well, finding it there would prove nothing.
        EXPECT_NE(edge.rgb(), scheme.onSurface.rgb());
        EXPECT_EQ(other->geometry(), before);
    }
    ThemeContext::instance().apply(Brightness::light);
}

TEST(ElidedLabel, WordsWholeBreakBetweenWordsAndCutAWordTooLongWithAnEllipsis)
{
    ElidedLabel label(QStringLiteral("52.520° 13.405°"));
    label.setWordsWhole(true);
    label.setMaxLines(2);
    label.show();
    // The width of one number is measured in the label's own font, so the cases hold for whatever
    // font the machine has.
    const int one = label.fontMetrics().horizontalAdvance(QStringLiteral("52.520°"));
    struct Case {
        int width;
        QStringList lines;
        bool elided;
    };
    // With one + 4 pixels a line has room for one number but not for two, so the text breaks at
    // the space and nothing is lost. Both numbers have the same count of digits and so nearly the
    // same width.
    const Case cases[] = {
        // Room for both, for one number a line, and for less than one number.
        {2000, {QStringLiteral("52.520° 13.405°")}, false},
        {one + 4, {QStringLiteral("52.520°"), QStringLiteral("13.405°")}, false},
    };
    for (const Case& c : cases) {
        label.resize(c.width, label.heightForWidth(c.width));
        EXPECT_EQ(label.visibleLines(), c.lines) << c.width;
        EXPECT_EQ(label.isElided(), c.elided) << c.width;
    }
    // Half a number's width. With whole words neither number may run on in the next line, so both
    // are cut on their own line and both end with an ellipsis, not just the last one.
    const int narrow = one / 2;
    label.resize(narrow, label.heightForWidth(narrow));
    const QStringList lines = label.visibleLines();
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.endsWith(QChar(0x2026))) << line.toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(line), narrow);
    }
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.toolTip().contains(QStringLiteral("52.520° 13.405°")));

    // Without the option a long word goes on in the next line.
    ElidedLabel anywhere(QStringLiteral("Temperature"));
    anywhere.resize(narrow, anywhere.heightForWidth(narrow));
    // By default the same narrow width breaks inside the word: nothing is dropped, so the label
    // does not count as elided.
    EXPECT_GT(anywhere.visibleLines().size(), 1);
    EXPECT_FALSE(anywhere.isElided());
}

// The list of every drop-down draws its current row in the theme's selected colours, readable at
// 4.5:1, in both themes and under the toolbox palette.
TEST(ComboBoxPopup, TheCurrentRowIsReadable)
{
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemeContext::instance().apply(brightness);
        for (bool toolbox : {false, true}) {
            QWidget window;
            // The scope is set before the box is made, so the list is checked under the palette it
            // inherits from the window.
            if (toolbox)
                DashboardPalette::scope(&window);
            auto* layout = new QVBoxLayout(&window);
            auto* combo = new QComboBox(&window);
            combo->addItems({QStringLiteral("Kilometres"), QStringLiteral("Miles")});
            combo->setCurrentIndex(1);
            layout->addWidget(combo);
            window.resize(300, 200);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            ASSERT_TRUE(test::waitUntil([&] { return list->isVisible(); }));
            EXPECT_EQ(list->currentIndex().row(), 1);
            const AppTheme& theme =
                toolbox ? ThemeContext::instance().dashboardTheme() : ThemeContext::instance().theme();
            // The Active group is the one used while the popup has the focus; the inactive colours
            // could differ.
            const QColor background = list->palette().color(QPalette::Active, QPalette::Highlight);
            const QColor text = list->palette().color(QPalette::Active, QPalette::HighlightedText);
            EXPECT_EQ(background, theme.scheme.secondaryContainer) << int(brightness) << toolbox;
            EXPECT_EQ(text, theme.scheme.onSecondaryContainer) << int(brightness) << toolbox;
            // The contrast ratio below holds only for an opaque ground. Through a translucent one
            // the list would shine and change the colour that is really seen.
            EXPECT_EQ(background.alpha(), 255);
            EXPECT_GE(test::contrastRatio(text, background), 4.5) << int(brightness) << toolbox;
            // The other rows keep the list's own colours.
            EXPECT_GE(test::contrastRatio(list->palette().color(QPalette::Text), theme.menu.background), 4.5);
            combo->hidePopup();
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}

// Menus of the drop-down's look for other buttons: dividers between groups, an icon before a label,
// and the index of the entry chosen in the list given.
TEST(AppMenu, DividersAndIconsAndTheChosenIndex)
{
    test::useBuiltIcons();
    QWidget window;
    auto* anchor = new QPushButton(QStringLiteral("Filter"), &window);
    anchor->setGeometry(10, 10, 80, 40);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<AppMenuEntry> entries{{QStringLiteral("All"), true},
                                      {QStringLiteral("Ranking"), false, AppIcon::openInNew},
                                      AppMenuEntry::line(),
                                      {QStringLiteral("News"), false}};
    QList<int> closed;
    QWidget* menu = openAppMenu(anchor, entries, [&closed](int chosen) { closed.append(chosen); });
    ASSERT_NE(menu, nullptr);
    const QList<QAbstractButton*> buttons = menu->findChildren<QAbstractButton*>();
    // The divider is not a button, so positions among the buttons and in the entry list part after
    // it.
    ASSERT_EQ(buttons.size(), 3);
    // Three entries 48 high and a divider 16 high between the paddings.
    EXPECT_EQ(menu->height(), 3 * 48 + 16 + 2 * AppDropdownBase::kMenuPadding);
    EXPECT_EQ(menu->geometry().top(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
    // The label of an entry with an icon stands after the icon.
    const QFontMetrics metrics(ThemeContext::instance().theme().text.bodyLarge.font(buttons.at(1)->font()));
    // Text plus 32 for the paddings, 36 for the icon and its gap and 32 for the check mark and its
    // gap, 100 in all. The minimum keeps the check true when a wide font would take the menu past
    // its greatest width.
    EXPECT_GE(menu->width(),
              std::min(AppDropdownBase::kMenuMaxWidth,
                       metrics.horizontalAdvance(QStringLiteral("Ranking")) + 2 * 16 + 24 + 12 + 20 + 12));
    QTest::mouseClick(buttons.at(2), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !closed.isEmpty(); }));
    // The third button reports 3, its place in the list given, and not 2, its place among the
    // buttons.
    EXPECT_EQ(closed, QList<int>{3});

    menu = openAppMenu(anchor, entries, [&closed](int chosen) { closed.append(chosen); });
    QTest::keyClick(menu->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return closed.size() == 2; }));
    // Here a dismissal does call back, with -1, unlike AppDropdown, which stays silent. A caller
    // has to check for it before using the number as an index.
    EXPECT_EQ(closed.last(), -1);
}

namespace {

// The box blur spreads a sharp line over about the blur's reach, keeps the image's mass, leaves a
// flat image flat and changes nothing with no radius.
TEST(BoxBlur, SpreadsALineAndKeepsAFlatImageFlat)
{
    // The line stands at column 20 of 41. One pass of radius 3 averages 7 columns, which turns 255
    // into about 36 in columns 17 to 23; three passes reach columns 11 to 29, so 26 must have
    // changed and 30 must not.
    QImage line(41, 5, QImage::Format_ARGB32_Premultiplied);
    line.fill(Qt::black);
    for (int y = 0; y < line.height(); ++y)
        line.setPixel(20, y, qRgb(255, 255, 255));
    // Reads the middle row. For equal channels qGray gives the channel's own value, so a white
    // pixel counts 255.
    const auto grey = [](const QImage& image, int x) { return qGray(image.pixel(x, 2)); };
    QImage blurred = line;
    velk::boxBlur(blurred, 3);
    EXPECT_LT(grey(blurred, 20), 255);
    EXPECT_GT(grey(blurred, 20), grey(blurred, 23));
    EXPECT_GT(grey(blurred, 26), 0) << "three passes of 3 reach 9 pixels";
    EXPECT_EQ(grey(blurred, 30), 0);
    EXPECT_EQ(grey(blurred, 17), grey(blurred, 23)) << "symmetric";
    int mass = 0;
    for (int x = 0; x < blurred.width(); ++x)
        mass += grey(blurred, x);
    // The greys of the row must still add up to about the 255 of the one white pixel; 12 allows
    // for rounding. The image has only 5 rows, fewer than the 7 a radius of 3 spans, so edges that
    // faded to black would show here as a loss.
    EXPECT_NEAR(mass, 255, 12);

    QImage flat(16, 16, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(90, 120, 200));
    const QImage before = flat;
    velk::boxBlur(flat, 4);
    // Compared exactly, edges included: neither rounding in the passes nor the missing neighbours
    // at the border may shift a colour.
    EXPECT_EQ(flat, before);
    // A radius of 0 must leave the picture as it is. It is compared with a second blur of the same
    // line, which also shows that equal input gives equal output.
    velk::boxBlur(blurred, 0);
    QImage again = line;
    velk::boxBlur(again, 3);
    EXPECT_EQ(blurred, again);
}

} // namespace
