/*
 * Shortens a combo box's current choice to the room its field has, and offers the whole choice as
 * a tool tip while it is cut. Painting and the tool tip both take their text from shownText, so
 * they agree on what is cut. Text changes and resizes check the tip again, while key and wheel
 * handlers hold a flag up around the base class's handling.
 */
#include "core/widgets/eliding_combo_box.h"

#include "core/widgets/safe_text.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace velk {

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { refreshToolTip(); });
}

QString ElidingComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // A field 100 px wide with a 16 px icon leaves 100 - 2 - 20 = 78 px for the text.
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, room));
}

void ElidingComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!isEditable())
        option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    refreshToolTip();
}

void ElidingComboBox::keyPressEvent(QKeyEvent* event)
{
    // Slots run by the base call see the flag set; its former value returns on leaving.
    const QScopedValueRollback<bool> stepping(m_steppingWhileClosed, true);
    QComboBox::keyPressEvent(event);
}

void ElidingComboBox::wheelEvent(QWheelEvent* event)
{
    const QScopedValueRollback<bool> stepping(m_steppingWhileClosed, true);
    QComboBox::wheelEvent(event);
}

void ElidingComboBox::refreshToolTip()
{
    // A tip that differs from the last one set here is the caller's and stays.
    if (!toolTip().isEmpty() && toolTip() != m_autoToolTip)
        return;
    const QString wanted =
        !isEditable() && shownText() != currentText() ? plainToolTip(currentText()) : QString();
    if (wanted == toolTip())
        return;
    m_autoToolTip = wanted;
    setToolTip(wanted);
}

} // namespace velk
