#pragma once

#include "features/wisdom/presentation/wisdom_painters.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace velk {

class AppHeading;
class CollapsibleSection;
class WisdomWatermark;
struct TextStyle;

// A wrapping plain-text label of the wisdom screens, selectable by mouse and keyboard when asked.
QLabel* wisdomLabel(QWidget* parent, const QString& name, bool selectable = false);
// Gives a label the style's font (on its own family) and colour.
void wisdomStyleLabel(QLabel* label, const TextStyle& style);

// The outlined card every wisdom screen is built from: 16 px inside, a column of children 12 px
// apart, an optional level-2 heading on top and an optional watermark motif behind it all.
class WisdomCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;

    explicit WisdomCard(QWidget* parent = nullptr);
    explicit WisdomCard(const QString& title, std::optional<WisdomWatermarkKind> watermark = std::nullopt,
                        const QList<QWidget*>& children = {}, QWidget* parent = nullptr);

    // Appends a child below the others, stretched to the card's width.
    void addChild(QWidget* child);
    // The column the children stand in (after the heading), for callers that add layouts.
    QVBoxLayout* column() const { return m_column; }
    // The heading, or null for a card without a title.
    AppHeading* heading() const { return m_heading; }
    // The watermark behind the content, or null without one.
    WisdomWatermark* watermark() const { return m_watermark; }
    std::optional<WisdomWatermarkKind> watermarkKind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build(const QString& title, std::optional<WisdomWatermarkKind> watermark);
    void restyle();

    QVBoxLayout* m_column = nullptr;
    AppHeading* m_heading = nullptr;
    WisdomWatermark* m_watermark = nullptr;
    std::optional<WisdomWatermarkKind> m_kind;
};

// "How this result was produced": a card holding one section, closed at first, whose body is the
// children 12 px apart.
class WisdomBasis : public WisdomCard {
    Q_OBJECT
public:
    explicit WisdomBasis(const QList<QWidget*>& children = {}, QWidget* parent = nullptr);

    void addBasisChild(QWidget* child);
    CollapsibleSection* section() const { return m_section; }
    bool isOpen() const;

private:
    CollapsibleSection* m_section;
    QVBoxLayout* m_body;
};

// Object names, for tests and for finding what is shown.
namespace wisdomKitNames {
inline constexpr const char* card = "wisdomCard";
inline constexpr const char* basis = "wisdomBasis";
inline constexpr const char* activity = "wisdomActivity";
inline constexpr const char* activityIcon = "wisdomActivityIcon";
inline constexpr const char* activityMessage = "wisdomActivityMessage";
inline constexpr const char* activityProgress = "wisdomActivityProgress";
inline constexpr const char* activityCancel = "wisdomActivityCancel";
inline constexpr const char* sourceDialog = "wisdomSourceDialog";
inline constexpr const char* sourceAddress = "wisdomSourceAddress";
inline constexpr const char* sourceClose = "wisdomSourceClose";
} // namespace wisdomKitNames

} // namespace velk
