/*
 * Builds the calculator's grids of keys and turns presses into calls on the Actions callbacks,
 * without evaluating anything here. The basic keys are made in the constructor, while a scientific
 * group is made by group() the first time it is asked for and then kept. setState() drives the
 * rest: it stores the state, makes the wanted group, enables or disables the keys that depend on a
 * value, shows one group or none, and places the groups. Label fitting is queued behind that,
 * because it needs the key widths the layout has settled on. Lists such as m_answerKeys and
 * m_tooltips are filled while keys are built, and later passes walk them instead of looking keys
 * up.
 */
#include "features/toolbox/presentation/tools/calculator_keypad.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/domain/calculation/calculator.h"
#include "features/toolbox/domain/calculation/calculator_key_edit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace velk {

namespace calculator_keypad_style {
constexpr int keyGap = 8;
constexpr int rowGap = 8;
constexpr int groupGap = 12;
constexpr int keyHeight = 48;
constexpr int keyMargin = 2;
constexpr int columns = 4;
constexpr int iconSize = 20;
// Room the key's own padding and border take from its label.
constexpr int labelPadding = 20;
// The floor, in pixels, for the font size that fitLabels() computes.
constexpr int smallestLabel = 8;
// Side by side from this width, while a 16-pixel text stays within 20 pixels.
constexpr int sideBySideWidth = 600;
// Works out to 1.25; placeGroups() still accepts a text scale of exactly that.
constexpr qreal sideBySideTextScale = 20.0 / 16.0;
} // namespace calculator_keypad_style

// The switch has no default, so a compiler that checks enum switches can point at a group added
// without a label. The empty return is reached only by a value outside the enumerators.
QString keypadGroupLabel(KeypadGroup group)
{
    switch (group) {
    case KeypadGroup::functions:
        return l10n().calculatorFunctions();
    case KeypadGroup::advanced:
        return l10n().calculatorAdvanced();
    case KeypadGroup::memory:
        return l10n().calculatorMemory();
    }
    return {};
}

// The basic keys are built before the language and theme hooks are registered, because restyle()
// uses m_backspace without a null check. The closing setState() applies the default state, which
// shows no scientific group and so builds none.
CalculatorKeypad::CalculatorKeypad(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("calculator.keypad"));
    // Keys read left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(calculator_keypad_style::groupGap);
    // The scientific groups are made when first shown: most visits use the basic keys only, and
    // each group is two dozen styled keys.
    buildBasic();
    m_layout->addWidget(m_basic, 1, Qt::AlignTop);
    bindRetranslate(this, [this] { retranslate(); });
    onThemeChanged(this, [this] { restyle(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] { placeGroups(); });
    setState(m_state);
}

QPushButton* CalculatorKeypad::makeKey(QWidget* owner, const QString& label, std::function<void()> action,
                                       const QString& tooltip)
{
    // Marked left to right on both sides: in a right-to-left UI "(" and "1/x" would otherwise mirror.
    auto* key = new QPushButton(
        label.isEmpty() ? QString() : QChar(0x200E) + escapeMnemonic(label) + QChar(0x200E), owner);
    key->setObjectName(QStringLiteral("calculator.key"));
    // The plain label is kept apart from the button text, which carries direction marks and
    // mnemonic escapes. key() and fitLabels() read this property, so both see the label as the
    // caller wrote it.
    key->setProperty("keyLabel", label);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    key->setMinimumHeight(calculator_keypad_style::keyHeight);
    // Equal quarters whatever the label: the grid decides the width.
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    AppButtonStyles::setKind(key, ButtonKind::outlined);
    // A key made without an action stays visible but disabled.
    if (action)
        connect(key, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    else
        key->setEnabled(false);
    // A tooltip given here is set once. Texts that follow the language go into m_tooltips instead,
    // where retranslate() reads them again.
    if (!tooltip.isEmpty())
        key->setToolTip(plainToolTip(tooltip));
    return key;
}

// With no separate text the label itself is inserted, so "7" types 7, while the key labelled x²
// inserts just ² after whatever operand is already there.
QPushButton* CalculatorKeypad::insertKey(QWidget* owner, const QString& label, const QString& text)
{
    const QString inserted = text.isEmpty() ? label : text;
    return makeKey(owner, label, [this, inserted] { m_actions.edit(inserted, false, QString()); });
}

// Opens a bracket after the prefix and hands over the closing one as the suffix: the prefix "10^"
// calls edit with "10^(" and ")".
QPushButton* CalculatorKeypad::wrappedKey(QWidget* owner, const QString& label, const QString& prefix,
                                          const QString& tooltip)
{
    return makeKey(
        owner, label,
        [this, prefix] { m_actions.edit(prefix + QLatin1Char('('), false, QStringLiteral(")")); }, tooltip);
}

// Without a name the label doubles as the function name and there is no tooltip: "sin" gives
// "sin(" and ")". With one, the label √ and the name "sqrt" give "sqrt(" and the tooltip "sqrt()".
QPushButton* CalculatorKeypad::functionKey(QWidget* owner, const QString& label, const QString& name)
{
    return wrappedKey(owner, label, name.isEmpty() ? label : name,
                      name.isEmpty() ? QString() : name + QStringLiteral("()"));
}

// Makes a new button per call, since the functions and memory groups both carry one. m_answerKeys
// collects them so that setState() switches them together.
QPushButton* CalculatorKeypad::answerKey(QWidget* owner)
{
    QPushButton* key =
        makeKey(owner, QStringLiteral("Ans"), [this] { m_actions.edit(QStringLiteral("Ans"), false, {}); });
    m_tooltips.append({key, [] { return l10n().calculatorAnswer(); }});
    m_answerKeys.append(key);
    return key;
}

// Installs the grid as the owner's layout, so the owner must not have one yet. Equal column
// stretch, together with the ignored width hint from makeKey(), gives four equal columns. A short
// row leaves its remaining cells empty rather than widening its keys.
QWidget* CalculatorKeypad::rows(const QList<QList<QPushButton*>>& keys, QWidget* owner)
{
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(calculator_keypad_style::keyMargin, 0, calculator_keypad_style::keyMargin, 0);
    grid->setHorizontalSpacing(calculator_keypad_style::keyGap);
    grid->setVerticalSpacing(calculator_keypad_style::rowGap);
    for (int column = 0; column < calculator_keypad_style::columns; ++column)
        grid->setColumnStretch(column, 1);
    for (int row = 0; row < keys.size(); ++row) {
        for (int column = 0; column < keys[row].size(); ++column)
            grid->addWidget(keys[row][column], row, column);
    }
    return owner;
}

QWidget* CalculatorKeypad::group(KeypadGroup which)
{
    // A reference to the slot, not a copy: the build method called below stores its widget in
    // m_groups, and that is how this variable becomes non-null.
    QWidget*& made = m_groups[int(which)];
    if (made)
        return made;
    switch (which) {
    case KeypadGroup::functions:
        buildFunctions();
        break;
    case KeypadGroup::advanced:
        buildAdvanced();
        break;
    case KeypadGroup::memory:
        buildMemory();
        break;
    }
    made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Making a group does not show it; setState() decides visibility.
    made->setVisible(false);
    // Groups stand before the basic keys, in their own order.
    int at = 0;
    // Counts the groups already made that come earlier in the enum. With functions and memory made
    // and advanced asked for, the count is 1, so advanced lands between them and the basic keys
    // stay last.
    for (int i = 0; i < int(which); ++i)
        at += m_groups[i] ? 1 : 0;
    m_layout->insertWidget(at, made, 1, Qt::AlignTop);
    // The new keys have put their tooltip sources in m_tooltips but carry no text from them yet,
    // and a new memory line still lacks its theme font.
    retranslate();
    restyle();
    return made;
}

void CalculatorKeypad::buildBasic()
{
    m_basic = new QWidget(this);
    m_basic->setObjectName(QStringLiteral("calculator.keys.basic"));
    m_basic->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QWidget* b = m_basic;
    QPushButton* clear = makeKey(b, QStringLiteral("AC"), [this] { m_actions.clear(); });
    m_tooltips.append({clear, [] { return l10n().toolReset(); }});
    // Backspace shows an icon, so it has no label; the property set next lets key("backspace")
    // find it all the same.
    m_backspace = makeKey(b, QString(), [this] { m_actions.edit(QString(), true, QString()); });
    m_backspace->setProperty("keyLabel", QStringLiteral("backspace"));
    m_tooltips.append({m_backspace, [] { return toolkitTexts::remove(); }});
    QPushButton* equals = makeKey(b, QStringLiteral("="), [this] { m_actions.submit(); });
    AppButtonStyles::setKind(equals, ButtonKind::filled);
    m_tooltips.append({equals, [] { return l10n().toolCalculate(); }});
    const auto ins = [this, b](const char16_t* label) { return insertKey(b, QString::fromUtf16(label)); };
    rows({{clear, ins(u"%"), m_backspace, ins(u"\u00f7")},
          {ins(u"7"), ins(u"8"), ins(u"9"), ins(u"\u00d7")},
          {ins(u"4"), ins(u"5"), ins(u"6"), ins(u"\u2212")},
          {ins(u"1"), ins(u"2"), ins(u"3"), ins(u"+")},
          {ins(u"00"), ins(u"0"), ins(u"."), equals}},
         m_basic);
}

void CalculatorKeypad::buildFunctions()
{
    auto* g = new QWidget(this);
    g->setObjectName(QStringLiteral("calculator.keys.functions"));
    // group() reads this slot as soon as the method returns, so it has to be filled here.
    m_groups[int(KeypadGroup::functions)] = g;
    const auto fn = [this, g](const char16_t* label, const char16_t* name = u"") {
        return functionKey(g, QString::fromUtf16(label), QString::fromUtf16(name));
    };
    const auto ins = [this, g](const char16_t* label, const char16_t* text = u"") {
        return insertKey(g, QString::fromUtf16(label), QString::fromUtf16(text));
    };
    // Inserts the exponent mark E and is separate from the "exp" function key below. key()
    // compares labels with case, so "EXP" and "exp" find different buttons.
    QPushButton* exponent =
        makeKey(g, QStringLiteral("EXP"), [this] { m_actions.edit(QStringLiteral("E"), false, {}); });
    m_tooltips.append({exponent, [] { return l10n().calculatorExponent(); }});
    // Takes no argument, so the complete call is inserted and no closing suffix is passed.
    QPushButton* random =
        makeKey(g, QStringLiteral("Rand"), [this] { m_actions.edit(QStringLiteral("rand()"), false, {}); });
    rows({{fn(u"sin"), fn(u"cos"), fn(u"tan"), ins(u"\u03c0")},
          {fn(u"sin\u207b\u00b9", u"asin"), fn(u"cos\u207b\u00b9", u"acos"), fn(u"tan\u207b\u00b9", u"atan"),
           ins(u"e")},
          {fn(u"ln"), fn(u"log"), fn(u"log\u2082", u"log2"), fn(u"exp")},
          {ins(u"x\u00b2", u"\u00b2"), ins(u"x\u02b8", u"^"), fn(u"\u221a", u"sqrt"),
           fn(u"\u207f\u221ax", u"root")},
          {ins(u"("), ins(u")"), ins(u"x!", u"!"), ins(u",")},
          {answerKey(g), exponent, random, ins(u"1/x", u"\u207b\u00b9")}},
         g);
}

void CalculatorKeypad::buildAdvanced()
{
    auto* g = new QWidget(this);
    g->setObjectName(QStringLiteral("calculator.keys.advanced"));
    m_groups[int(KeypadGroup::advanced)] = g;
    const auto fn = [this, g](const char16_t* label, const char16_t* name = u"") {
        return functionKey(g, QString::fromUtf16(label), QString::fromUtf16(name));
    };
    const auto ins = [this, g](const char16_t* label, const char16_t* text = u"") {
        return insertKey(g, QString::fromUtf16(label), QString::fromUtf16(text));
    };
    // The powers of 10 and 2 use wrappedKey() directly because their prefix is an operator
    // expression, not a function name. The log key with a base does so to show both arguments in
    // its tooltip, where functionKey() would give just "log()".
    rows({{fn(u"sinh"), fn(u"cosh"), fn(u"tanh"), fn(u"atan2")},
          {fn(u"asinh"), fn(u"acosh"), fn(u"atanh"), fn(u"mod")},
          {ins(u"x\u00b3", u"\u00b3"), fn(u"\u221b", u"cbrt"),
           wrappedKey(g, QStringLiteral("10\u02e3"), QStringLiteral("10^")),
           wrappedKey(g, QStringLiteral("2\u02e3"), QStringLiteral("2^"))},
          {fn(u"nPr"), fn(u"nCr"), fn(u"abs"), fn(u"\u00b1", u"neg")},
          {fn(u"floor"), fn(u"ceil"), fn(u"round"), fn(u"trunc")},
          {wrappedKey(g, QStringLiteral("log\u2099"), QStringLiteral("log"), QStringLiteral("log(x, n)")),
           fn(u"gcd"), fn(u"lcm"), ins(u",")}},
         g);
}

void CalculatorKeypad::buildMemory()
{
    auto* g = new QWidget(this);
    g->setObjectName(QStringLiteral("calculator.keys.memory"));
    m_groups[int(KeypadGroup::memory)] = g;
    auto* column = new QVBoxLayout(g);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(calculator_keypad_style::rowGap);
    m_memoryLine = new QLabel(g);
    m_memoryLine->setObjectName(QStringLiteral("calculator.memory"));
    m_memoryLine->setTextFormat(Qt::PlainText);
    // A text while hidden too, so the reserved line is exactly as tall as the shown one.
    m_memoryLine->setText(QStringLiteral("M  0"));
    // Its line stays reserved while memory is empty, so the keys below do not jump under a
    // second quick press when it first appears.
    QSizePolicy reserved = m_memoryLine->sizePolicy();
    reserved.setRetainSizeWhenHidden(true);
    m_memoryLine->setSizePolicy(reserved);
    column->addWidget(m_memoryLine);
    // The keys need a widget of their own: rows() installs a grid on its owner, and the group
    // already has the column layout.
    auto* keys = new QWidget(g);
    column->addWidget(keys);
    QPushButton* clear = makeKey(keys, QStringLiteral("MC"), [this] { m_actions.memoryClear(); });
    m_tooltips.append({clear, [] { return l10n().calculatorMemoryClear(); }});
    QPushButton* recall = makeKey(keys, QStringLiteral("MR"), [this] {
        // Reads the state at the time of the press, so recall uses the latest memory value handed
        // to setState(), not the one present when the key was built.
        if (m_state.memory)
            m_actions.edit(calculatorRecallText(*m_state.memory), false, {});
    });
    m_tooltips.append({recall, [] { return l10n().calculatorMemoryRecall(); }});
    QPushButton* add = makeKey(keys, QStringLiteral("M+"), [this] { m_actions.memoryAdd(false); });
    m_tooltips.append({add, [] { return l10n().calculatorMemoryAdd(); }});
    QPushButton* subtract = makeKey(keys, QStringLiteral("M\u2212"), [this] { m_actions.memoryAdd(true); });
    m_tooltips.append({subtract, [] { return l10n().calculatorMemorySubtract(); }});
    m_memoryValueKeys = {clear, recall};
    m_resultKeys = {add, subtract};
    rows({{clear, recall, add, subtract}, {answerKey(keys)}}, keys);
    // Takes up spare height below the keys, so the memory line and the keys stay together at the
    // top.
    column->addStretch(1);
}

void CalculatorKeypad::setState(const State& state)
{
    m_state = state;
    // Has to come before the loops below: a group made here adds its keys to those lists, and they
    // must receive their enabled state in this same call.
    if (state.showScientific)
        group(state.group);
    for (QPushButton* key : m_answerKeys)
        key->setEnabled(state.answer.has_value());
    for (QPushButton* key : m_memoryValueKeys)
        key->setEnabled(state.memory.has_value());
    for (QPushButton* key : m_resultKeys)
        key->setEnabled(state.result.has_value());
    // Null until the memory group has been made. When memory is emptied the old text stays in the
    // hidden label, and the next value replaces it.
    if (m_memoryLine) {
        m_memoryLine->setVisible(state.memory.has_value());
        if (state.memory)
            m_memoryLine->setText(QStringLiteral("M  ") + formatCalculatorNumber(*state.memory));
    }
    // Groups made earlier are hidden here rather than deleted, so switching back to one reuses its
    // keys.
    for (KeypadGroup each : allKeypadGroups) {
        if (QWidget* made = m_groups[int(each)])
            made->setVisible(state.showScientific && each == state.group);
    }
    placeGroups();
    // Queued so that the layout can first give the newly shown keys their widths.
    QMetaObject::invokeMethod(this, &CalculatorKeypad::fitLabels, Qt::QueuedConnection);
}

QWidget* CalculatorKeypad::shownGroup() const
{
    return m_state.showScientific ? m_groups[int(m_state.group)] : nullptr;
}

// Several groups can hold the same label, as with "Ans" or ",". A match not hidden within the
// keypad wins, even if the keypad itself is not on screen; otherwise the first match found is
// returned, or null if there is none. Groups not made yet are not searched and not built.
QPushButton* CalculatorKeypad::key(const QString& label) const
{
    QPushButton* any = nullptr;
    for (QPushButton* key : findChildren<QPushButton*>(QStringLiteral("calculator.key"))) {
        if (key->property("keyLabel").toString() != label)
            continue;
        if (key->isVisibleTo(this))
            return key;
        if (!any)
            any = key;
    }
    return any;
}

void CalculatorKeypad::placeGroups()
{
    // Both conditions must hold: a width of 600 at text scale 1.25 goes side by side, while 599,
    // or a scale of 1.3, stacks the groups.
    const bool sideBySide =
        width() >= calculator_keypad_style::sideBySideWidth &&
        PlatformAppearance::instance().textScale() <= calculator_keypad_style::sideBySideTextScale;
    m_sideBySide = sideBySide;
    const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
    // Two equal halves side by side; stacked groups take their own height.
    for (int i = 0; i < m_layout->count(); ++i)
        m_layout->setStretch(i, sideBySide ? 1 : 0);
}

void CalculatorKeypad::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGroups();
    // placeGroups() may just have turned the layout round, so measuring waits until the event loop
    // has let the new key widths take effect.
    QMetaObject::invokeMethod(this, &CalculatorKeypad::fitLabels, Qt::QueuedConnection);
}

void CalculatorKeypad::fitLabels()
{
    // Labels shrink (never grow) to fit narrow keys; the style sheet owns the normal size.
    const TextStyle style = ThemeContext::of(this).text.labelLarge;
    for (QPushButton* key : findChildren<QPushButton*>(QStringLiteral("calculator.key"))) {
        const QString label = key->property("keyLabel").toString();
        // Hidden keys may have no settled width yet; they are measured after the setState() that
        // shows them.
        if (label.isEmpty() || key == m_backspace || !key->isVisible())
            continue;
        const int room = key->width() - calculator_keypad_style::labelPadding;
        // Measured at the theme's normal size, not the key's current one. Repeated runs thus give
        // the same result, and a shrunk label can grow back to normal when its key widens.
        const qreal natural = QFontMetricsF(style.font()).horizontalAdvance(label);
        QString sheet;
        if (room > 0 && natural > room) {
            // Scales the size by the share of the text that fits. For a 14-pixel style, a key 60
            // wide leaves room for 40; a label 50 wide gets 14 * 40 / 50 = 11.2, cut to 11.
            const int size = qMax(calculator_keypad_style::smallestLabel, int(style.size * room / natural));
            sheet = QStringLiteral("font-size: %1px;").arg(size);
        }
        // Setting a style sheet makes Qt style the widget again, so unchanged keys are left alone.
        // An empty sheet removes an earlier shrink.
        if (key->styleSheet() != sheet)
            key->setStyleSheet(sheet);
    }
}

void CalculatorKeypad::retranslate()
{
    for (const auto& [key, text] : m_tooltips) {
        key->setToolTip(plainToolTip(text()));
        // The backspace key has no text for a screen reader to speak, so its tooltip text serves
        // as its name too.
        if (key == m_backspace)
            key->setAccessibleName(text());
    }
}

// Asks for the icon again because its colours are passed in when it is made and would otherwise
// stay those of the previous theme.
void CalculatorKeypad::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_backspace->setIcon(AppIcons::icon(AppIcon::backspace, theme.scheme.onSurface,
                                        theme.scheme.onSurfaceVariant, calculator_keypad_style::iconSize));
    m_backspace->setIconSize(QSize(calculator_keypad_style::iconSize, calculator_keypad_style::iconSize));
    if (m_memoryLine)
        m_memoryLine->setFont(theme.text.titleMedium.font());
}

} // namespace velk
