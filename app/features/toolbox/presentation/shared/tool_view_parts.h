#pragma once

#include "core/design/app_typography.h"

#include <QDate>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velk {

struct AppTheme;

// Small pieces the simple tools share.
namespace toolparts {

// A plain-text label (texts may come from the user).
QLabel* label(QWidget* parent, const QString& objectName = {});
// A caption (object name `name`.label) above a one-line field for a decimal number (a sign and a
// point or comma allowed), at most `maxLength` characters, added to `column`.
QLineEdit* numberField(QWidget* parent, QVBoxLayout* column, QLabel** caption, const QString& name,
                       int maxLength, int captionGap);
// Sets the label's font and text colour from a text style and a colour.
void setLabelStyle(QLabel* label, const TextStyle& style, const QColor& color);
// The error line under a field: error colour, announced when its text changes.
QLabel* errorLine(QWidget* parent, const QString& objectName);
void showError(QLabel* line, const QString& text);

// One left-to-right line in a style of the theme that shrinks (never grows) to fit its width.
class FitLine : public QWidget {
    Q_OBJECT
public:
    using StyleOf = std::function<TextStyle(const AppTheme&)>;
    FitLine(StyleOf style, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyleOf m_style;
    QString m_text;
};

// Glyphs the icon set lacks, drawn here: play and pause.
enum class Glyph { play, pause };
QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabledColor, int size = 18);

// A date in the UI locale's compact numeric form, with the full year ("3/1/2026").
QString compactDate(const QDate& date);
// An integer in ASCII digits with the UI locale's grouping ("1,234", "1.234").
QString groupedInteger(qint64 value);

// The Cancel and OK row at the bottom of a tool dialog: Cancel rejects; what OK does is the
// dialog's own. Buttons are named "<namePrefix>.cancel" and "<namePrefix>.ok".
struct DialogButtons {
    QPushButton* cancel;
    QPushButton* ok;
};
DialogButtons addDialogButtons(QDialog* dialog, QBoxLayout* column, int spacing, const QString& namePrefix,
                               bool filledOk);

} // namespace toolparts
} // namespace velk
