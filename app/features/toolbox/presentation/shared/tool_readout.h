#pragma once

#include "core/design/app_typography.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace velk {

// A one-line numeric readout: never wraps, shrinks (never grows) to fit its width, sits at the
// start edge and is centred vertically.
class ToolReadout : public QWidget {
    Q_OBJECT
public:
    explicit ToolReadout(const QString& text, bool large = false,
                         std::optional<TextStyle> style = std::nullopt,
                         std::optional<Qt::LayoutDirection> textDirection = std::nullopt,
                         QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The factor the text would be drawn at alone to fit the current width (1 when it fits).
    qreal fitScale() const;
    // Readouts shown side by side draw at one size: the smallest any of them needs to fit.
    static void shareScale(const QList<ToolReadout*>& readouts);
    // The factor the text is drawn at: its own fit, or its group's smallest.
    qreal shownScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont readoutFont() const;
    void updatePeers();

    QString m_text;
    bool m_large;
    std::optional<TextStyle> m_style;
    std::optional<Qt::LayoutDirection> m_direction;
    QList<QPointer<ToolReadout>> m_peers;
};

} // namespace velk
