#pragma once

#include "core/widgets/growing_text_view.h"
#include "core/widgets/keyed_widgets.h"
#include "features/product_discovery/domain/product_brief.h"
#include "features/product_discovery/domain/product_source.h"
#include "features/product_discovery/presentation/discovery_page_parts.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velk {

class AppEmptyState;
class AppHeading;
class DiscoveryCardButton;
class FilterChip;
class ProductDiscoveryController;
struct AppTheme;

// The icon of a source: the three main ones have small built-in marks (the code host's tinted to
// the text colour), the others a generic glyph. Drawn at the size given; hidden from assistive
// technology.
class ProductSourceFavicon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarkSize = 32;
    explicit ProductSourceFavicon(ProductSource source, int size = 18, QWidget* parent = nullptr);
    ProductSource source() const { return m_source; }
    // Whether the source has a built-in mark (and the file was there to read).
    static bool hasBuiltInMark(ProductSource source);
    static QPixmap pixmap(ProductSource source, int size, const AppTheme& theme,
                          qreal devicePixelRatio = 1.0);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductSource m_source;
    int m_size;
};

// The topic choice of the discovery page.
enum class DiscoveryTopicMode { tool, newApps, random };

// "Product watch": choose a topic, generate today's brief or open it, and the kept briefs.
class ProductDiscoveryPage : public DiscoveryScaffold {
    Q_OBJECT
public:
    ProductDiscoveryPage(ProductDiscoveryController* controller, DiscoveryPageServices services,
                         QWidget* parent = nullptr);

    DiscoveryTopicMode topicMode() const { return m_mode; }
    std::optional<DashboardTool> selectedTool() const { return m_tool; }
    // The topic in effect: the topic of the day, none for new apps, the chosen tool; unset (the
    // outer optional) in the tool mode without a tool.
    std::optional<std::optional<DashboardTool>> topicInEffect() const;

    QList<FilterChip*> modeChips() const { return m_modeChips; }
    QList<FilterChip*> sourceChips() const { return m_sourceChips; }
    QLabel* topicLabel() const { return m_topic; }
    QLabel* exploreHelp() const { return m_exploreHelp; }
    QComboBox* toolChoice() const { return m_toolChoice; }
    QLabel* activeModelLabel() const { return m_activeModel; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* modelSettingsLink() const { return m_settingsLink; }
    QLabel* workingLabel() const { return m_working; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* openTodayButton() const { return m_openToday; }
    // Generate, or Retry after a failed load.
    QPushButton* generateButton() const { return m_generate; }
    DiscoveryCardButton* progressCard() const { return m_progress; }
    AppEmptyState* emptyState() const { return m_empty; }
    // The brief cards, newest first, and each one's title.
    QList<DiscoveryCardButton*> briefCards() const;
    QString briefCardTitle(DiscoveryCardButton* card) const;

    void setTopicMode(DiscoveryTopicMode mode);
    void selectTool(std::optional<DashboardTool> tool);
    void refresh();

private:
    void openBrief(const ProductBrief& brief);
    void retranslate();

    QPointer<ProductDiscoveryController> m_controller;
    DiscoveryPageServices m_services;
    DiscoveryTopicMode m_mode = DiscoveryTopicMode::random;
    std::optional<DashboardTool> m_tool;

    AppHeading* m_modeHeading;
    QList<FilterChip*> m_modeChips;
    QLabel* m_topic;
    QLabel* m_exploreHelp;
    QLabel* m_toolLabel;
    QComboBox* m_toolChoice;
    AppHeading* m_sourcesHeading;
    QList<FilterChip*> m_sourceChips;
    QLabel* m_help;
    QLabel* m_activeModel;
    QWidget* m_errorRow;
    QLabel* m_error;
    QPushButton* m_settingsLink;
    QLabel* m_working;
    QPushButton* m_cancel;
    QPushButton* m_openToday;
    QPushButton* m_generate;
    DiscoveryCardButton* m_progress;
    QLabel* m_progressTitle;
    AppHeading* m_archiveHeading;
    AppEmptyState* m_empty;
    QWidget* m_briefList;
    std::unique_ptr<KeyedWidgets<QString, DiscoveryCardButton>> m_briefRows;
};

// The selectable text of a finding, as tall as the text: its standard selection menu, kept on screen.
class FindingText : public GrowingTextView {
    Q_OBJECT
public:
    // Room the menu needs below its lower anchor; less moves it up to the upper anchor.
    static constexpr int kMenuRoom = 72;
    explicit FindingText(QWidget* parent = nullptr);
    // Where the menu opens for a request at `requested` (global), within `screen`.
    QPoint menuPosition(const QPoint& requested, const QRect& screen) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void alignToWindow();
};

// The findings of one brief by source, with approval, copying and development progress.
class BriefPage : public DiscoveryScaffold {
    Q_OBJECT
public:
    BriefPage(ProductDiscoveryController* controller, DiscoveryPageServices services, ProductBrief brief,
              QWidget* parent = nullptr);

    // The brief as shown: the controller's present copy when it holds one.
    ProductBrief shownBrief() const;
    QPushButton* usageButton() const { return m_usage; }
    // The source headings and "no result" notes in order, for tests.
    QStringList sectionTitles() const;
    int noSourceNotes() const;
    // The card of a finding by its url text.
    QWidget* findingCard(const QString& url) const;
    QPushButton* findingAction(const QString& url, const QString& objectName) const;
    QString findingText(const QString& url) const;

    void refresh();

private:
    QWidget* makeCard(const ProductFinding& finding);
    void fillCard(QWidget* card, const ProductBrief& brief, const ProductFinding& finding);
    QCoro::Task<> approve(ProductFinding finding);

    QPointer<ProductDiscoveryController> m_controller;
    DiscoveryPageServices m_services;
    ProductBrief m_brief;
    QPushButton* m_usage;
    QWidget* m_sections;
    QVBoxLayout* m_sectionsLayout;
    QList<QWidget*> m_sectionParts;
    QMap<QString, QWidget*> m_cards;
};

} // namespace velk
