#pragma once

#include "core/design/app_icons.h"

#include <QWidget>

namespace velk {

class ElidedLabel;

// The block shown where a list or result is still empty: the icon in a tinted circle, the message
// (read out by assistive technology when shown or changed), and optionally an action below it.
// Centred at the top of its space, at most 720 wide, only as high as its content.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    static constexpr int kPaddingHorizontal = 16;
    static constexpr int kPaddingVertical = 24;
    static constexpr int kCircle = 48;
    static constexpr int kIcon = 24;
    static constexpr int kIconToMessage = 12;
    static constexpr int kMessageToAction = 8;

    AppEmptyState(AppIcon icon, const QString& message, QWidget* action = nullptr, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QWidget* action() const { return m_action; }
    ElidedLabel* messageLabel() const { return m_message; }
    QWidget* badge() const { return m_badge; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QWidget* m_badge;
    ElidedLabel* m_message;
    QWidget* m_action;
};

} // namespace velk
