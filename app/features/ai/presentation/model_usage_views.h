#pragma once

#include "core/design/app_icons.h"
#include "features/ai/domain/model_usage_record.h"
#include "l10n/app_localizations.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QWidget>

#include <optional>

class QLabel;

namespace velk {

// The two locales usage texts are written in: counts follow the UI locale, durations and costs
// the number locale derived from it.
struct ModelUsageLocales {
    QLocale ui;
    QLocale number;

    // For the UI language in force.
    static ModelUsageLocales current();
};

// One line of token counts: "Input 12 · Output 3 · Total 15 Tokens", or the unknown-usage text,
// with the image count after either.
QString usageSummary(const ModelUsageRecord& record, const AppLocalizations& texts,
                     const ModelUsageLocales& locales);
QString usageSummary(const ModelUsageRecord& record);

// A small icon with a short technical text beside it, taking only the room it needs.
class AiMetadataLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 4;

    AiMetadataLabel(AppIcon icon, const QString& label, QWidget* parent = nullptr);

    AppIcon icon() const { return m_icon; }
    QString label() const;
    void setLabel(const QString& label);
    // The ink of the icon and the text; an invalid colour gives back the theme's own. For a label on
    // a container of its own colour (a selected row), where the usual grey is too faint.
    void setColor(const QColor& color);
    QColor textColor() const;

    // The whole text on one line; it wraps only when given less.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    AppIcon m_icon;
    QLabel* m_iconLabel;
    QLabel* m_text;
    QColor m_color;
};

// Kind, status, time and duration of a request as flowing labels; the compact form (for a reply's
// footer) shows only status and time.
class ModelUsageMetadata : public QWidget {
    Q_OBJECT
public:
    ModelUsageMetadata(const ModelUsageRecord& record, bool detailed, QWidget* parent = nullptr);

    QList<AiMetadataLabel*> labels() const { return m_labels; }

private:
    QList<AiMetadataLabel*> m_labels;
};

// One cell of the token grid as its texts read.
struct ModelUsageTokenMetric {
    QString label;
    std::optional<qint64> value;
    QString detailLabel;
    std::optional<qint64> detailValue;
    bool emphasized = false;
};

// Input (with cached input), output (with reasoning) and total, each only when it has a count.
QList<ModelUsageTokenMetric> modelUsageTokenMetrics(const ModelUsageRecord& record,
                                                    const AppLocalizations& texts);

// Columns for a width: cells of at least 96 at the text scale, 8 apart, one to three of them.
int modelUsageGridColumns(int width, qreal textScale);

// The token cells flowing in as many equal columns as the width holds.
class ModelUsageTokenGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;

    ModelUsageTokenGrid(const QList<ModelUsageTokenMetric>& metrics, const ModelUsageLocales& locales,
                        QWidget* parent = nullptr);

    int columns() const { return modelUsageGridColumns(width(), textScale()); }
    QList<QWidget*> cells() const { return m_cells; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static qreal textScale();
    int place(int width, bool apply) const;

    QList<QWidget*> m_cells;
};

// One usage record in full: who answered, how it went, the token counts, images and cost.
class ModelUsageDetails : public QWidget {
    Q_OBJECT
public:
    explicit ModelUsageDetails(const ModelUsageRecord& record, QWidget* parent = nullptr);

    // Shows the record in a bottom sheet at most 65 % of the window high; completes when it closes.
    static QCoro::Task<> show(QWidget* context, ModelUsageRecord record);
    using QWidget::show;

    const ModelUsageRecord& record() const { return m_record; }
    // None when no metric is known.
    ModelUsageTokenGrid* grid() const { return m_grid; }
    // The unknown-usage line, when shown instead of the grid.
    QLabel* unknownLine() const { return m_unknown; }
    QList<AiMetadataLabel*> extraLabels() const { return m_extras; }

private:
    ModelUsageRecord m_record;
    ModelUsageTokenGrid* m_grid = nullptr;
    QLabel* m_unknown = nullptr;
    QList<AiMetadataLabel*> m_extras;
};

} // namespace velk
