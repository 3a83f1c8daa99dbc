#include "features/assistant/presentation/assistant_progress.h"

#include "core/design/app_icons.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/growing_text_view.h"
#include "core/widgets/guarded_text_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velk {

namespace assistant_progress_style {
constexpr int kPadding = 12;
constexpr int kRowHeight = 24;
constexpr int kSign = 20;
constexpr int kGap = 8;
constexpr int kRadius = 12;
constexpr int kBottomGap = 8;
constexpr int kSpinnerPeriodMs = 900;
} // namespace assistant_progress_style

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(assistant_progress_style::kSpinnerPeriodMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_size / 8.0);
    painter.setPen(QPen(ThemeContext::of(this).scheme.primary, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    const int start = int(-m_turn->currentValue().toDouble() * 16);
    painter.drawArc(box, start, 270 * 16);
}

AssistantProgress::AssistantProgress(Values values, QWidget* parent)
    : QWidget(parent), m_values(std::move(values))
{
    using namespace assistant_progress_style;
    setFocusPolicy(Qt::TabFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2 + kBottomGap);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(kGap);
    m_sign = new IconView(AppIcon::usageCompleted, kSign, this);
    row->addWidget(m_sign);
    m_spinner = new ProgressSpinner(kSign, this);
    row->addWidget(m_spinner);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    setAccessibleRole(m_title, QAccessible::StaticText);
    row->addWidget(m_title, 1);
    m_chevron = new IconView(AppIcon::expandMore, kSign, this);
    row->addWidget(m_chevron);
    column->addLayout(row);
    m_reasoning = new GuardedPlainTextEdit(this);
    m_reasoning->setReadOnly(true);
    m_reasoning->setFrameShape(QFrame::NoFrame);
    m_reasoning->setMaximumHeight(kReasoningMaxHeight);
    m_reasoning->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_reasoning->viewport()->setAutoFillBackground(false);
    m_reasoning->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_reasoning->hide();
    column->addWidget(m_reasoning);
    m_heightAnimation = new QVariantAnimation(this);
    m_heightAnimation->setDuration(kAnimationMs);
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_reasoning->setFixedHeight(value.toInt()); });
    connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_shownExpanded)
            m_reasoning->hide();
    });
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { refresh(false); });
}

bool AssistantProgress::hasReasoning() const
{
    return !m_values.reasoning.trimmed().isEmpty();
}

bool AssistantProgress::expanded() const
{
    if (!hasReasoning())
        return false;
    if (m_expanded)
        return *m_expanded;
    return m_values.active && !m_values.writing;
}

QString AssistantProgress::label() const
{
    const AppLocalizations texts = l10n();
    if (!m_values.active)
        return texts.chatReasoningDetails();
    if (m_values.generatingImage)
        return texts.chatImageActive();
    if (m_values.writing)
        return texts.chatWritingActive();
    if (hasReasoning())
        return texts.chatReasoningActive();
    return texts.chatModelWaiting();
}

bool AssistantProgress::spinning() const
{
    return !m_spinner->isHidden();
}

void AssistantProgress::setValues(const Values& values)
{
    if (values == m_values)
        return;
    m_values = values;
    refresh(true);
}

void AssistantProgress::toggle()
{
    if (!hasReasoning())
        return;
    m_expanded = !expanded();
    refresh(true);
}

void AssistantProgress::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() <= m_reasoning->y()) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AssistantProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssistantProgress::refresh(bool animate)
{
    const bool reduced = PlatformAppearance::instance().reducedMotion();
    const QString text = label();
    if (m_title->text() != text) {
        m_title->setText(text);
        m_spinner->setAccessibleName(text);
        announce(m_title);
    }
    m_sign->setVisible(!m_values.active || reduced);
    m_sign->setIcon(m_values.active ? AppIcon::moreHorizontal : AppIcon::usageCompleted);
    m_spinner->setVisible(m_values.active && !reduced);
    const bool reasoning = hasReasoning();
    m_chevron->setVisible(reasoning);
    setCursor(reasoning ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(text);

    if (m_shownReasoning != m_values.reasoning) {
        // Streamed reasoning only grows: only what came since the last update is laid out.
        QStringView added = m_values.reasoning;
        if (m_values.reasoning.startsWith(m_shownReasoning))
            added = added.sliced(m_shownReasoning.size());
        else
            m_reasoning->document()->clear();
        QTextCursor end(m_reasoning->document());
        end.movePosition(QTextCursor::End);
        insertFoldedText(end, added, QTextCharFormat());
        m_shownReasoning = m_values.reasoning;
        // While the model still thinks, the newest reasoning stays in view.
        if (m_values.active)
            m_reasoning->verticalScrollBar()->setValue(m_reasoning->verticalScrollBar()->maximum());
    }
    const bool open = expanded();
    m_chevron->setIcon(open ? AppIcon::expandLess : AppIcon::expandMore);
    if (open == m_shownExpanded) {
        update();
        return;
    }
    m_shownExpanded = open;
    // The plain-text layout measures its document in lines; at least two show.
    const int lines = qMax(2, int(std::ceil(m_reasoning->document()->size().height())));
    const int full = qMin(int(kReasoningMaxHeight), lines * m_reasoning->fontMetrics().lineSpacing() +
                                                        2 * int(m_reasoning->document()->documentMargin()) +
                                                        m_reasoning->frameWidth() * 2 + 4);
    m_heightAnimation->stop();
    if (!animate || reduced || !isVisible()) {
        m_reasoning->setMaximumHeight(kReasoningMaxHeight);
        m_reasoning->setMinimumHeight(0);
        if (open)
            m_reasoning->setFixedHeight(qMax(full, m_reasoning->fontMetrics().lineSpacing()));
        m_reasoning->setVisible(open);
    } else {
        m_reasoning->show();
        m_heightAnimation->setStartValue(open ? 0 : m_reasoning->height());
        m_heightAnimation->setEndValue(open ? qMax(full, m_reasoning->fontMetrics().lineSpacing()) : 0);
        m_heightAnimation->start();
    }
    update();
}

void AssistantProgress::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_sign->setColor(theme.scheme.primary);
    m_chevron->setColor(theme.scheme.onSurfaceVariant);
    m_title->setFont(theme.text.labelLarge.font());
    m_reasoning->setFont(AppTypography::supportingText(theme).font());
    QPalette palette = m_reasoning->palette();
    palette.setColor(QPalette::Text, AppTypography::supportingText(theme).color);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_reasoning->setPalette(palette);
    m_reasoning->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; }"));
    refresh(false);
}

void AssistantProgress::paintEvent(QPaintEvent*)
{
    using namespace assistant_progress_style;
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kBottomGap);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    // Shown expanded, the card reads as selected.
    if (m_shownExpanded)
        painter.fillPath(shape, theme.scheme.secondaryContainer);
    painter.setPen(QPen(theme.scheme.outlineVariant, 1));
    painter.drawPath(shape);
}

} // namespace velk
