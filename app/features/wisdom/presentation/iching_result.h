#pragma once

#include "features/wisdom/domain/zhouyi.h"
#include "features/wisdom/presentation/iching_result_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velk {

class CollapsibleSection;
class DashboardController;
class ToolResult;
class WisdomAiButton;
class WisdomCard;

// What a finished cast means: the primary (and transformed) hexagram, the passages to read
// first, everyday reflections, the moving lines, the full traditional text, the result bar and
// the sources. It holds nothing of its own: a new language or theme rebuilds it from its inputs.
class IChingResult : public QWidget {
    Q_OBJECT
public:
    using UseInAssistant = std::function<void(const QString& text)>;

    IChingResult(IChingReading reading, DashboardController* controller, WisdomTheme theme, QString question,
                 UseInAssistant useInAssistant = {}, QWidget* parent = nullptr);

    // The result in the UI language in force.
    IChingResultText texts() const;
    const QString& question() const { return m_question; }

    // Accessors tests drive.
    bool cardsSideBySide() const { return m_sideBySide; }
    QList<WisdomCard*> hexagramCards() const { return m_hexagramCards; }
    // The trigram line of each hexagram card, in card order.
    QStringList trigramLines() const;
    QStringList evidenceTitles() const;
    QStringList reflectionTitles() const;
    // The moving-lines card's note, or empty when lines move.
    QString stableNote() const;
    // The transformed hexagram's text section; none when no line moves.
    CollapsibleSection* transformedTextSection() const { return m_transformedSection; }
    ToolResult* resultBar() const { return m_resultBar; }
    WisdomAiButton* aiButton() const { return m_aiButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeCards();
    QWidget* hexagramCard(const QString& label, const Hexagram& hexagram, const QList<int>& marked);
    QWidget* linePassage(const ZhouyiLine& line, int number);
    QLabel* classicalLabel(const QString& text);
    QLabel* supportingLabel(const QString& text);

    IChingReading m_reading;
    QPointer<DashboardController> m_controller;
    WisdomTheme m_theme;
    QString m_question;
    UseInAssistant m_useInAssistant;

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QBoxLayout* m_cardsLayout = nullptr;
    bool m_sideBySide = false;
    QList<WisdomCard*> m_hexagramCards;
    QStringList m_trigramLines;
    QStringList m_evidenceTitles;
    QStringList m_reflectionTitles;
    QString m_stableNote;
    CollapsibleSection* m_transformedSection = nullptr;
    ToolResult* m_resultBar = nullptr;
    WisdomAiButton* m_aiButton = nullptr;
};

} // namespace velk
