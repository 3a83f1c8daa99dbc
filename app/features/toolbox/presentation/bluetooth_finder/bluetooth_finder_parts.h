#pragma once

#include "core/design/app_typography.h"
#include "features/toolbox/domain/bluetooth/bluetooth_finder_signal.h"

#include <QFrame>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace velk {

class AppLocalizations;
class ElidedLabel;
class IconView;

// A device not heard for this many seconds shows "No recent signal".
constexpr int bluetoothFinderRecentSeconds = 5;

// The three widening stages of a scan, each with the weakest strongest reading a device needs.
enum class BluetoothFinderScanStage { strong, wider, all };
int bluetoothFinderStageFloor(BluetoothFinderScanStage stage);
QString bluetoothFinderStageText(const AppLocalizations& l10n, BluetoothFinderScanStage stage);
// "Strong signal" from -65 dBm, "Medium signal" from -82, else "Weak signal".
QString bluetoothFinderStrength(const AppLocalizations& l10n, int dbm);
// The strength in the UI locale's digits followed by " dBm"; shown left to right.
QString bluetoothFinderReadingText(int dbm);

// A strength reading on one line, always laid out left to right ("-70 dBm" stays whole in
// right-to-left layouts and with locales whose minus sign carries a direction mark); it sits at
// the start edge of its box.
class BluetoothReadingLine : public QWidget {
    Q_OBJECT
public:
    explicit BluetoothReadingLine(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextStyle(const TextStyle& style);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextStyle m_style;
};

// The finder's circular progress mark: a determinate ring that moves to each new value over
// 200 ms, or a spinner while there is no value; no movement under reduced motion.
class BluetoothScanIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BluetoothScanIndicator(QWidget* parent = nullptr);

    void setProgress(std::optional<qreal> progress, bool reducedMotion);
    std::optional<qreal> progress() const { return m_target; }
    // What is drawn now (moves towards progress()).
    qreal shownProgress() const { return m_shown; }
    bool spinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncSpinner();

    std::optional<qreal> m_target;
    qreal m_shown = 0;
    qreal m_spin = 0;
    bool m_reducedMotion = false;
    QVariantAnimation* m_sweep;
    QVariantAnimation* m_spinner;
};

// One heard device in the list; activating it follows that device.
class BluetoothDeviceCard : public QFrame {
    Q_OBJECT
public:
    explicit BluetoothDeviceCard(QWidget* parent = nullptr);

    void showDevice(const Device& device, bool scanning, int elapsed);

    QString label() const;
    QString strengthText() const;
    QString readingText() const;
    BluetoothFinderDeviceKind kind() const { return m_kind; }

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BluetoothFinderDeviceKind m_kind = BluetoothFinderDeviceKind::generic;
    IconView* m_kindIcon;
    ElidedLabel* m_label;
    IconView* m_bars;
    ElidedLabel* m_strength;
    BluetoothReadingLine* m_reading;
    QWidget* m_chevron;
};

// The followed device: its smoothed strength and whether it grows stronger or weaker than at the
// starting point.
class BluetoothTargetCard : public QFrame {
    Q_OBJECT
public:
    explicit BluetoothTargetCard(QWidget* parent = nullptr);

    void showTarget(const Device& device, const BluetoothFinderSignal& signal, bool scanning, int elapsed);

    QString label() const;
    // The large reading and its strength; empty while hidden.
    QString readingText() const;
    QString strengthText() const;
    // The guidance while scanning, or "Last signal reading" after; empty while hidden.
    QString message() const;
    bool lost() const { return m_lost; }

private:
    bool m_lost = false;
    IconView* m_kindIcon;
    ElidedLabel* m_label;
    BluetoothReadingLine* m_reading;
    ElidedLabel* m_strength;
    ElidedLabel* m_message;
    ElidedLabel* m_position;
};

// Text pieces the finder's parts and page share.
namespace bluetooth_finder_parts {
// Plain text placed at the leading edge of the layout, whatever language it is in.
ElidedLabel* label(QWidget* parent, const QString& objectName);
void setStyle(ElidedLabel* label, const TextStyle& style, const QColor& color);
// Sets the text (and the name assistive technology reads); true when it changed.
bool setText(ElidedLabel* label, const QString& text);
} // namespace bluetooth_finder_parts

} // namespace velk
