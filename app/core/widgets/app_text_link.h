#pragma once

#include <QAbstractButton>

#include <functional>

namespace velk {

// A text link: underlined primary text, a hit area of at least 48 by 48, announced as a link.
// The text is drawn as written (no mnemonics, no markup).
class AppTextLink : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumSize = 48;
    static constexpr int kPadding = 8;

    AppTextLink(const QString& text, std::function<void()> action, QWidget* parent = nullptr);

    // Not QAbstractButton::text: that one would turn "&" into a shortcut.
    QString linkText() const { return m_text; }
    void setLinkText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void restyle();
    QString m_text;
    bool m_keyboardFocus = false;
};

} // namespace velk
