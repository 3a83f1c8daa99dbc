/*
 * Shows the initial bearing between two typed points as text and on a dial, either in a card form
 * with foldable fields or in an expanded form with a caption. Edits, the toggle and layout
 * direction changes lead to refresh(), which parses both fields afresh and updates the error
 * lines, the bearing text and the dial together. Theme changes go through restyle() and language
 * changes through retranslate(), and both end by calling refresh(). The bearing is not stored:
 * bearing() derives it from the line edits at each call.
 */
#include "features/toolbox/presentation/compass/manual_compass_content.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/text/text_measures.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/safe_text.h"
#include "features/toolbox/presentation/compass/compass_dial.h"
#include "features/toolbox/presentation/shared/text_model_binding.h"
#include "features/toolbox/presentation/shared/tool_view_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velk {

namespace manual_compass_content_style {
constexpr int gap = 12;
constexpr int tightGap = 4;
constexpr int toggleSize = 40;
constexpr int toggleIcon = 24;
constexpr int errorLines = 4;
} // namespace manual_compass_content_style

namespace {

// The bearing line. A font's dash sits at the middle of its lower-case letters, well below the
// middle of its digits: without a bearing, "—°" read as a low line where the numbers stand, so
// the dash is drawn raised to the digits' middle.
class CompassBearingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString dash(QChar(0x2014));
        // Text that does not open with the dash is left to the label's own painting; the code
        // below handles the case without a bearing.
        if (!text().startsWith(dash)) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const QFontMetricsF metrics(font());
        // Placed as the label places its text, then the dash alone moved up.
        const int flags = int(QStyle::visualAlignment(Qt::LeftToRight, alignment()));
        // boundingRect() only measures here: it gives the box the whole text would fill under the
        // label's alignment, and both draws below start from that box.
        const QRectF whole = painter.boundingRect(QRectF(contentsRect()), flags, text());
        // The outlines' own bounds: the metrics' tight box of a dash reaches down to the baseline.
        const auto inkMiddle = [this](const QString& glyph) {
            QPainterPath outline;
            outline.addText(0, 0, font(), glyph);
            return outline.boundingRect().center().y();
        };
        // Both middles are measured from a baseline at 0 with y growing downward. With the digit's
        // middle at -5 and the dash's at -3 the raise is -2, which moves the dash up by 2.
        const qreal raise = inkMiddle(QStringLiteral("0")) - inkMiddle(dash);
        // The box already carries the alignment, so both pieces are drawn from its top left
        // corner.
        const int lineFlags = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop;
        painter.drawText(whole.translated(0, raise), lineFlags, dash);
        // The rest starts one dash advance further right and is not raised, so the degree sign
        // keeps its usual height.
        painter.drawText(whole.adjusted(metrics.horizontalAdvance(dash), 0, 0, 0), lineFlags,
                         text().mid(dash.size()));
    }
};

} // namespace

QString compassBearingText(std::optional<double> bearing)
{
    if (!bearing)
        return QStringLiteral("—°");
    // The first remainder keeps the sign, so 360 is added before the second: -24 stays -24, then
    // becomes 336. A bearing of 359.6 rounds to 360 and wraps to 0.
    const long long rounded = ((std::llround(*bearing) % 360) + 360) % 360;
    return QString::number(rounded) + QStringLiteral("° ") + compassDirection(*bearing);
}

// Builds the widgets in the order they stand in the column. A card puts the bearing beside the
// toggle above the fields, the page puts it below them under a caption. The theme and language
// bindings come last because their callbacks use the labels, fields and dial created before them.
ManualCompassContent::ManualCompassContent(ToolInputs::Compass compass, bool expanded, QWidget* parent)
    : QWidget(parent), m_compass(compass), m_expanded(expanded)
{
    namespace manual_compass_content_style = manual_compass_content_style;
    setObjectName(QStringLiteral("compass"));
    // Centred, at most 352 wide.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(this);
    inner->setMaximumWidth(kMaxWidth);
    // The inner widget has the only stretch factor, so it grows up to its maximum width and the
    // spacers on both sides share what is left.
    outer->addStretch(0);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);

    m_bearing = new CompassBearingLabel(inner);
    m_bearing->setTextFormat(Qt::PlainText);
    m_bearing->setObjectName(QStringLiteral("compass.bearing"));
    keepAtWindowStart(m_bearing);
    // Degrees and letters read left to right in every language.
    m_bearing->setLayoutDirection(Qt::LeftToRight);
    setAccessibleRole(m_bearing, QAccessible::StaticText);

    if (!expanded) {
        auto* row = new QHBoxLayout;
        row->setSpacing(manual_compass_content_style::gap);
        m_toggle = new QToolButton(inner);
        m_toggle->setObjectName(QStringLiteral("compass.toggle"));
        m_toggle->setAutoRaise(true);
        m_toggle->setFixedSize(manual_compass_content_style::toggleSize,
                               manual_compass_content_style::toggleSize);
        m_toggle->setIconSize(
            QSize(manual_compass_content_style::toggleIcon, manual_compass_content_style::toggleIcon));
        row->addWidget(m_toggle);
        row->addWidget(m_bearing, 1);
        m_column->addLayout(row);
        connect(m_toggle, &QToolButton::clicked, this, [this] {
            // refresh() shows or hides the fields by this flag, and restyle() picks the toggle's
            // icon by it, so both must run after the flip.
            m_fieldsShown = !m_fieldsShown;
            refresh();
            restyle();
        });
    }

    m_fields = new QWidget(inner);
    auto* fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(manual_compass_content_style::gap);
    m_help = toolparts::label(m_fields, QStringLiteral("compass.help"));
    m_help->setWordWrap(true);
    fields->addWidget(m_help);
    // Builds one stack of caption, edit and error line and writes the widgets through the passed
    // addresses, so the members are unset until it has run. The error line's name comes from the
    // field's: compass.start gives compass.start.error.
    const auto field = [this, fields](QLineEdit** edit, QLabel** caption, QLabel** error, TextModel* model,
                                      const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(manual_compass_content_style::tightGap);
        *caption = toolparts::label(m_fields);
        *edit = new QLineEdit(m_fields);
        (*edit)->setObjectName(name);
        (*caption)->setBuddy(*edit);
        *error = toolparts::errorLine(m_fields, name + QStringLiteral(".error"));
        box->addWidget(*caption);
        box->addWidget(*edit);
        box->addWidget(*error);
        fields->addLayout(box);
        bindTextModel(model, *edit);
    };
    field(&m_start, &m_startCaption, &m_startError, compass.start, QStringLiteral("compass.start"));
    field(&m_end, &m_endCaption, &m_endError, compass.end, QStringLiteral("compass.end"));
    m_column->addWidget(m_fields);

    if (expanded) {
        m_caption = toolparts::label(inner, QStringLiteral("compass.caption"));
        m_caption->setAlignment(Qt::AlignCenter);
        m_caption->setWordWrap(true);
        m_column->addWidget(m_caption);
        m_bearing->setAlignment(Qt::AlignCenter);
        m_column->addWidget(m_bearing);
    }

    m_noBearing = toolparts::label(inner, QStringLiteral("compass.noBearing"));
    m_noBearing->setWordWrap(true);
    m_noBearing->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_noBearing);

    m_dial = new CompassDial(inner);
    m_column->addWidget(m_dial);

    for (TextModel* model : {compass.start, compass.end})
        if (model)
            connect(model, &TextModel::textChanged, this, &ManualCompassContent::refresh);
    // Styled before anything is shown or polished: the style sheet keeps what it finds at polish.
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
}

std::optional<CompassCoordinates> ManualCompassContent::start() const
{
    return parseCompassCoordinates(m_start->text());
}

std::optional<CompassCoordinates> ManualCompassContent::destination() const
{
    return parseCompassCoordinates(m_end->text());
}

// Empty when either field does not parse, and also when two valid points have no bearing between
// them; refresh() tells the second case apart.
std::optional<double> ManualCompassContent::bearing() const
{
    const auto from = start();
    const auto to = destination();
    if (!from || !to)
        return std::nullopt;
    return initialCompassBearing(*from, *to);
}

bool ManualCompassContent::fieldsShown() const
{
    return m_expanded || m_fieldsShown;
}

QString ManualCompassContent::bearingText() const
{
    return m_bearing->text();
}

// Recomputes what depends on the two texts. It may run as often as wanted, since announcements are
// tied to a changed bearing text or a newly shown no-bearing line.
void ManualCompassContent::refresh()
{
    const bool shown = fieldsShown();
    m_column->setSpacing(shown ? manual_compass_content_style::gap : 0);
    m_fields->setVisible(shown);
    // A blank field is a missing point and not an error; only text that is left after trimming and
    // does not parse is marked.
    const auto typedWrong = [](const QLineEdit* edit) {
        return !trimWhiteSpace(edit->text()).isEmpty() && !parseCompassCoordinates(edit->text());
    };
    toolparts::showError(m_startError,
                         typedWrong(m_start) ? l10n().environmentCoordinatesInvalid() : QString());
    toolparts::showError(m_endError, typedWrong(m_end) ? l10n().environmentCoordinatesInvalid() : QString());

    // The text runs left to right, so the end of the row is told by this view's direction.
    if (!m_expanded) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // AlignAbsolute keeps the side chosen here from being mirrored by the label's own
        // direction.
        m_bearing->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                                (rtl ? Qt::AlignLeft : Qt::AlignRight));
    }
    const std::optional<double> value = bearing();
    const QString text = compassBearingText(value);
    // Compared first so that an edit too small to change the rounded degree or the direction is
    // not announced again.
    if (m_bearing->text() != text) {
        m_bearing->setText(text);
        // On the card retranslate() uses the accessible name for the caption, so the value goes
        // into the description; on the page the value is the name.
        if (!m_expanded)
            m_bearing->setAccessibleDescription(text);
        else
            m_bearing->setAccessibleName(text);
        announce(m_bearing);
    }
    // This stands for two valid points without a bearing, not for missing or wrong input, and
    // stays off while the fields are folded.
    const bool noBearing = shown && start() && destination() && !value;
    // isHidden() reads the line's own flag whatever its parents do, so the line is announced once
    // as it appears. The test must precede setVisible(), which changes that flag.
    if (noBearing && m_noBearing->isHidden())
        announce(m_noBearing);
    m_noBearing->setVisible(noBearing);

    const AppTheme& theme = ThemeContext::of(this);
    // The dial gets its colours and label style only here, which is why restyle() has to end in
    // refresh().
    m_dial->setDescription({value, theme.scheme, theme.pageBackground, theme.text.labelMedium});
}

void ManualCompassContent::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The bearing's side on the card is worked out from this view's direction and must be set
    // again when that flips.
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
}

void ManualCompassContent::retranslate()
{
    if (m_toggle) {
        m_toggle->setToolTip(plainToolTip(l10n().environmentCoordinates()));
        m_toggle->setAccessibleName(l10n().environmentCoordinates());
        // On the card the number speaks for the caption it does not show.
        m_bearing->setAccessibleName(l10n().toolCompassTrueBearing());
    }
    m_help->setText(l10n().toolCompassCoordinatesHelp());
    m_startCaption->setText(l10n().toolCompassStartCoordinates());
    m_start->setAccessibleName(l10n().toolCompassStartCoordinates());
    m_endCaption->setText(l10n().toolCompassEndCoordinates());
    m_end->setAccessibleName(l10n().toolCompassEndCoordinates());
    if (m_caption)
        m_caption->setText(l10n().toolCompassTrueBearing());
    m_noBearing->setText(l10n().toolCompassNoBearing());
    // The error texts are localized inside refresh(), so this call puts them in the new language.
    refresh();
}

void ManualCompassContent::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    toolparts::setLabelStyle(m_help, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_startCaption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_endCaption, theme.text.bodySmall, theme.scheme.onSurfaceVariant);
    if (m_caption)
        toolparts::setLabelStyle(m_caption, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    toolparts::setLabelStyle(m_bearing, m_expanded ? theme.text.headlineMedium : theme.text.titleLarge,
                             theme.scheme.onSurface);
    toolparts::setLabelStyle(m_noBearing, theme.text.bodyMedium, theme.scheme.onSurfaceVariant);
    // The height limit follows the font: a line spacing of 16 gives 4 × 16 = 64 pixels.
    for (QLabel* line : {m_startError, m_endError})
        line->setMaximumHeight(QFontMetrics(line->font()).lineSpacing() *
                               manual_compass_content_style::errorLines);
    if (m_toggle)
        m_toggle->setIcon(AppIcons::icon(m_fieldsShown ? AppIcon::expandLess : AppIcon::editLocation,
                                         theme.scheme.onSurfaceVariant, QColor(),
                                         manual_compass_content_style::toggleIcon));
    refresh();
}

} // namespace velk
