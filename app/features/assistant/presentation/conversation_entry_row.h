#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velk {

class AssistantMarkdown;

// An entry's row in the conversation: the time button (shown when the entry is not close to the
// one before) over the entry's view.
class ConversationEntryRow : public QWidget {
public:
    explicit ConversationEntryRow(QWidget* parent = nullptr);

    void setContent(QWidget* widget);
    QWidget* content() const { return m_content; }
    QPushButton* timeButton() const { return m_time; }
    // Shows the time button with the entry's time, in the expanded form or not; none hides it.
    void showTime(const std::optional<QDateTime>& time, bool expanded);

    // Its height at the column's width.
    int heightAt(int width) const;
    // The reply's Markdown, when the content is a finished reply with text.
    AssistantMarkdown* markdown() const;
    // Whether its text is written whole: a long reply is written a slice a turn, and its height
    // grows until then.
    bool written() const;
    // Whether its text is written whole and laid out in the row: until the row's layouts have
    // given the text its width, the row's height leaves the text out.
    bool settled() const;

private:
    QPushButton* m_time = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace velk
