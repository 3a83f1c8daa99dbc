#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace velk {

class IconView;
class LongTextView;
class ProgressSpinner;

// The status card of a reply: what the model is doing now (waiting, analyzing, writing,
// generating an image) or, once done, "Analysis from model" with the reasoning to unfold. The
// reasoning is open while the model only thinks and closes by itself when the reply text starts,
// unless the user chose otherwise by tapping the card.
class AssistantProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReasoningMaxHeight = 176;
    static constexpr int kAnimationMs = 220;

    struct Values {
        QString reasoning;
        bool active = false;
        bool writing = false;
        bool generatingImage = false;
        bool operator==(const Values&) const = default;
    };

    explicit AssistantProgress(Values values, QWidget* parent = nullptr);

    // The live reply's card follows the stream; the user's choice stays. The reasoning is not kept
    // once it is written into the view: a stream appending to its own copy never has to copy it
    // whole, and an update costs what came since the last one.
    void setValues(const Values& values);

    bool hasReasoning() const;
    bool expanded() const;
    std::optional<bool> userChoice() const { return m_expanded; }
    QString label() const;
    // What a tap does: the opposite of what is shown, as the user's choice.
    void toggle();

    QLabel* title() const { return m_title; }
    // The reasoning's text, in a scroll area of its own at most kReasoningMaxHeight high.
    LongTextView* reasoningView() const { return m_reasoning; }
    QScrollArea* reasoningArea() const { return m_reasoningArea; }
    // The spinner while active (none under reduced motion, where a three-dot sign stands).
    bool spinning() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(bool animate);
    void restyle();
    // The height the open reasoning takes: its text's, within one line and kReasoningMaxHeight.
    int openHeight() const;
    void followReasoning();
    // Whether `reasoning` is the text the view shows (compared by length and ends only: the
    // stream only ever grows it).
    bool showsReasoning(QStringView reasoning) const;
    void writeReasoning();

    // The reasoning of m_values waits to be written only while m_reasoningWaits.
    Values m_values;
    bool m_reasoningWaits = true;
    bool m_hasReasoning = false;
    std::optional<bool> m_expanded;
    IconView* m_sign = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    QLabel* m_title = nullptr;
    IconView* m_chevron = nullptr;
    QScrollArea* m_reasoningArea = nullptr;
    LongTextView* m_reasoning = nullptr;
    // The length of the reasoning the view holds and a few characters at each end of it, to append
    // only what is new, and the format it is written in.
    qsizetype m_shownLength = 0;
    QString m_shownStart;
    QString m_shownEnd;
    QColor m_reasoningColor;
    QVariantAnimation* m_heightAnimation = nullptr;
    bool m_shownExpanded = false;
};

// A small turning arc; runs only while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    QVariantAnimation* m_turn;
};

} // namespace velk
