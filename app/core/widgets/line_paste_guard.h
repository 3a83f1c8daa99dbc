#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace velk {

// A field that holds its text to a limit of its own (in characters, not the UTF-16 units of
// maxLength) names it in this property and cuts what goes past it itself; the guard then tells a
// cut with that limit.
inline constexpr char kTextLimitProperty[] = "velkTextLimit";

// Makes every editable single-line field under `root`, and in the windows it opens, read a paste
// (Ctrl+V, Shift+Insert, the menu's Paste and the middle-click paste of the primary selection) off
// the UI thread, as the limited fields do, and open the app's menu (openTextFieldMenu): QLineEdit
// reads the whole clipboard on the UI thread, which a large text holds for longer than a frame and an
// owner that does not answer holds for seconds. What goes in is held to the field's length; a paste
// cut to it, or one that could not be read, is handed to `tell`. Fields that guard their own pastes
// (LimitedLineEdit) are left to themselves. Install it on the application (an event filter).
class LinePasteGuard : public QObject {
public:
    LinePasteGuard(QWidget* root, std::function<void(const QString&)> tell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Source { clipboard, selection };
    void paste(QLineEdit* edit, Source source);
    bool guards(const QWidget* edit) const;

    QPointer<QWidget> m_root;
    std::function<void(const QString&)> m_tell;
};

} // namespace velk
