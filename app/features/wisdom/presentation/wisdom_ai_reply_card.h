#pragma once

#include "features/ai/domain/custom_model.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/wisdom/application/wisdom_ai.h"
#include "features/wisdom/presentation/wisdom_card.h"

#include "core/widgets/growing_text_view.h"

#include <QWidget>

#include <optional>

namespace velk {

// Which model answered: its name and service, from the usage record where there is one.
class WisdomAiModelLabel : public QWidget {
    Q_OBJECT
public:
    WisdomAiModelLabel(const CustomModel& model, const std::optional<ModelUsageRecord>& usage = std::nullopt,
                       QWidget* parent = nullptr);

    // What the label names, worked out as the identity line shows it.
    struct Identity {
        QString model;
        std::optional<QString> provider;
        std::optional<QString> upstreamProvider;
        std::optional<QString> requestedModel;
    };
    static Identity identityFor(const CustomModel& model, const std::optional<ModelUsageRecord>& usage);
    const Identity& identity() const { return m_identity; }

private:
    Identity m_identity;
};

// The request's figures under an answer: tokens, duration and when it completed.
class WisdomRequestMetrics : public QWidget {
    Q_OBJECT
public:
    explicit WisdomRequestMetrics(const ModelUsageRecord& usage, QWidget* parent = nullptr);

    struct Metric {
        QString label;
        QString value;
        QString detail;
    };
    static QList<Metric> metricsFor(const ModelUsageRecord& usage);
    const QList<Metric>& metrics() const { return m_metrics; }

private:
    QList<Metric> m_metrics;
};

// One answer of the model: who answered, the interpretation, the numbered steps and the
// reflection question as one selectable text, and the request's figures.
class WisdomAiReplyCard : public WisdomCard {
    Q_OBJECT
public:
    WisdomAiReplyCard(const CustomModel& model, const WisdomAiResult& result, QWidget* parent = nullptr);

    GrowingTextView* text() const { return m_text; }
    WisdomRequestMetrics* metrics() const { return m_metrics; }

    // A card is no taller than its hint; placed, the hint is its content's height at its width, so
    // the figures wrapping onto a second row at a narrow width do not squeeze the text.
    QSize sizeHint() const override;

private:
    void render(const WisdomAiResult& result);

    GrowingTextView* m_text;
    WisdomRequestMetrics* m_metrics = nullptr;
};

} // namespace velk
