#include "features/toolbox/presentation/tools/date_picker_dialog.h"

#include "core/localization/display_numbers.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/tool_feedback.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include "core/design/app_icons.h"
#include "core/design/app_style_sheet.h"
#include "core/design/theme_context.h"
#include "core/widgets/dialog_scrim.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace velk {

namespace date_picker_dialog_style {
constexpr int padding = 16;
constexpr int gap = 8;
constexpr int navigationHeight = 48;
constexpr int arrowIcon = 24;
constexpr int yearPadding = 6;
constexpr int maxWidth = 400;
constexpr int windowMargin = 16;
// Room a day name needs beside its text in a column of the grid.
constexpr int dayNamePadding = 6;
} // namespace date_picker_dialog_style

namespace {

// A chevron pointing to the start (back) or the end (forward) of the reading direction.
QIcon datePickerChevron(bool towardStart, Qt::LayoutDirection direction, const QColor& color,
                        const QColor& disabled)
{
    const bool pointsLeft = towardStart == (direction == Qt::LeftToRight);
    QIcon icon;
    for (const auto& [mode, tint] : {std::pair{QIcon::Normal, color}, std::pair{QIcon::Disabled, disabled}}) {
        QPixmap pixmap = AppIcons::pixmap(AppIcon::forward, date_picker_dialog_style::arrowIcon, tint);
        if (pointsLeft)
            pixmap = pixmap.transformed(QTransform().scale(-1, 1));
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

} // namespace

// The day grid's focus ring, over the grid so it moves no day.
class DatePickerGridRing : public QWidget {
public:
    explicit DatePickerGridRing(QWidget* grid) : QWidget(grid), m_grid(grid)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // A press on a day took the keyboard: no ring until keys move it.
    bool byMouse = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_grid->hasFocus() || byMouse)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeContext::of(this).scheme.onSurface, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

private:
    QWidget* m_grid;
};

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("datePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(date_picker_dialog_style::padding, date_picker_dialog_style::padding,
                               date_picker_dialog_style::padding, date_picker_dialog_style::padding);
    column->setSpacing(date_picker_dialog_style::gap);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePicker.calendar"));
    // The day numbers and the year in ASCII digits, as every number on screen.
    m_calendar->setLocale(asciiDigitLocale());
    m_calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(qBound(first, initial, last));
    column->addWidget(m_calendar);

    const auto buttons = toolparts::addDialogButtons(this, column, date_picker_dialog_style::gap,
                                                     QStringLiteral("datePicker"), false);
    m_cancel = buttons.cancel;
    m_ok = buttons.ok;

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // A year typed in the header, or a month turned to, only shows another page; the chosen day
    // follows it, so OK takes the date on screen rather than one left on a page out of sight.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate selected = m_calendar->selectedDate();
        const QDate page(year, month, 1);
        if (!selected.isValid() || !page.isValid() || (selected.year() == year && selected.month() == month))
            return;
        const QDate moved(year, month, qMin(selected.day(), page.daysInMonth()));
        m_calendar->setSelectedDate(qBound(m_calendar->minimumDate(), moved, m_calendar->maximumDate()));
    });
    m_yearEdit = m_calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    if (m_yearEdit)
        m_yearEdit->installEventFilter(this);
    if (auto* grid = m_calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        m_grid = grid;
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        // Drawn over the grid rather than as a border, which would take room from the days.
        m_gridRing = new DatePickerGridRing(grid);
        m_gridRing->setGeometry(grid->rect());
        m_gridRing->raise();
    }
    onThemeChanged(this, [this] { restyle(); });
}

bool DatePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_yearEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter applies the typed year (the field closes as it leaves the keyboard, and the
            // page turns) without confirming the dialog: a day may still be chosen on that page.
            m_calendar->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (m_grid && watched == m_grid && event->type() == QEvent::Resize) {
        if (m_gridRing)
            m_gridRing->setGeometry(m_grid->rect());
        fitDayNames();
    } else if (m_grid && watched == m_grid && event->type() == QEvent::FocusOut && m_gridRing)
        m_gridRing->update();
    else if (m_grid && watched == m_grid && event->type() == QEvent::FocusIn)
        markGridMouseFocus(!KeyboardNavigation::focusFromKeys(static_cast<QFocusEvent*>(event)->reason()));
    else if (m_grid && watched != m_grid && event->type() == QEvent::MouseButtonPress)
        markGridMouseFocus(true);
    else if (m_grid && watched == m_grid && event->type() == QEvent::KeyPress)
        markGridMouseFocus(false);
    return QDialog::eventFilter(watched, event);
}

void DatePickerDialog::markGridMouseFocus(bool byMouse)
{
    if (!m_gridRing)
        return;
    m_gridRing->byMouse = byMouse;
    m_gridRing->update();
}

void DatePickerDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

void DatePickerDialog::restyle()
{
    // The calendar's header, arrows, year field and days take the design system's colours and
    // icons instead of the platform's highlight and stock arrows.
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& scheme = theme.scheme;
    QColor disabled = scheme.onSurface;
    disabled.setAlphaF(0.38);
    QColor hover = scheme.onSurface;
    hover.setAlphaF(0.08);
    const QFont header = theme.text.titleSmall.font();
    const QFontMetrics headerMetrics(header);
    const int yearWidth = headerMetrics.horizontalAdvance(QStringLiteral("00000")) +
                          2 * date_picker_dialog_style::yearPadding + 4;
    m_calendar->setStyleSheet(
        QStringLiteral(
            "QWidget#qt_calendar_navigationbar { background-color: %1; min-height: %2px; }"
            "QToolButton#qt_calendar_monthbutton, QToolButton#qt_calendar_yearbutton { color: %3; "
            "background: transparent; font-size: %4px; font-weight: %5; padding: 4px 8px; }"
            "QToolButton#qt_calendar_monthbutton:hover, QToolButton#qt_calendar_yearbutton:hover, "
            "QToolButton#qt_calendar_prevmonth:hover, QToolButton#qt_calendar_nextmonth:hover { "
            "background-color: %6; }"
            "QToolButton#qt_calendar_monthbutton::menu-indicator { image: none; width: 0px; }"
            "QToolButton#qt_calendar_prevmonth, QToolButton#qt_calendar_nextmonth { background: transparent; "
            "qproperty-iconSize: %7px; min-width: 40px; min-height: 40px; }"
            "QSpinBox#qt_calendar_yearedit { color: %3; background-color: %8; font-size: %4px; font-weight: "
            "%5; "
            "padding: 2px %9px; min-width: %10px; border-radius: 6px; }"
            "QSpinBox#qt_calendar_yearedit::up-button, QSpinBox#qt_calendar_yearedit::down-button { width: "
            "0px; "
            "border: none; }"
            "QCalendarWidget QAbstractItemView { background-color: %8; color: %3; "
            "selection-background-color: %11; "
            "selection-color: %12; outline: none; }"
            "QCalendarWidget QAbstractItemView:disabled { color: %13; }"
            "QCalendarWidget QMenu { background-color: %14; color: %3; }")
            .arg(cssColor(scheme.surfaceContainerHigh))
            .arg(date_picker_dialog_style::navigationHeight)
            .arg(cssColor(scheme.onSurface))
            .arg(qRound(theme.text.titleSmall.size))
            .arg(theme.text.titleSmall.weight)
            .arg(cssColor(hover))
            .arg(date_picker_dialog_style::arrowIcon)
            .arg(cssColor(theme.dialogBackground))
            .arg(date_picker_dialog_style::yearPadding)
            .arg(yearWidth)
            .arg(cssColor(scheme.primary), cssColor(scheme.onPrimary), cssColor(disabled),
                 cssColor(theme.menu.background)));
    const Qt::LayoutDirection direction = layoutDirection();
    if (auto* previous = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(datePickerChevron(true, direction, scheme.onSurfaceVariant, disabled));
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(datePickerChevron(false, direction, scheme.onSurfaceVariant, disabled));
    // Weekends in the same colour as other days; the day names subdued.
    QTextCharFormat days;
    days.setForeground(scheme.onSurface);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), days);
    QTextCharFormat names;
    names.setForeground(scheme.onSurfaceVariant);
    names.setBackground(theme.dialogBackground);
    names.setFontWeight(QFont::DemiBold);
    m_calendar->setHeaderTextFormat(names);
}

void DatePickerDialog::fitDayNames()
{
    if (!m_grid)
        return;
    // The short names where they fit a column, else the narrow ones: Arabic's and Bengali's short
    // names are whole words ("الخميس"), which a column of a small dialog cut off.
    QFont font = m_grid->font();
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QLocale locale = m_calendar->locale();
    int widest = 0;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(locale.dayName(day, QLocale::ShortFormat)));
    const int column = m_grid->width() / 7;
    const auto format = widest + date_picker_dialog_style::dayNamePadding <= column
                            ? QCalendarWidget::ShortDayNames
                            : QCalendarWidget::SingleLetterDayNames;
    if (m_calendar->horizontalHeaderFormat() != format)
        m_calendar->setHorizontalHeaderFormat(format);
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last)
{
    if (!context || !context->window())
        co_return std::nullopt;
    auto* dialog = new DatePickerDialog(initial, first, last, context->window());
    auto choosing =
        chooseOnScrim<QDate>(context, dialog,
                             {date_picker_dialog_style::maxWidth, date_picker_dialog_style::windowMargin,
                              /*pressBesideRejects=*/true},
                             dialog->calendar(), [dialog] { return dialog->selectedDate(); });
    co_return co_await choosing;
}

} // namespace velk
