#pragma once

#include "features/web_directory/domain/website.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace velk {

class LimitedLineEdit;
class LimitedPlainTextEdit;

// The form for one's own site: name, address and notes, checked when saved. Shown over its window
// on a scrim; a click on the scrim beside it, Escape or Cancel close it without a result.
class WebsiteEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNameLimit = 100;
    static constexpr int kAddressLimit = 2000;
    static constexpr int kNotesLimit = 500;
    static constexpr int kMaxWidth = 560;

    // Editing `website`, or adding a site without one.
    explicit WebsiteEditor(std::optional<Website> website, QWidget* parent = nullptr);

    // Shows the editor over the context's window and completes with the new or edited site, or
    // none when it was closed without saving.
    static QCoro::Task<std::optional<Website>> ask(QWidget* context, std::optional<Website> website);

    // The site made by the last accepted save.
    const std::optional<Website>& result() const { return m_result; }

    LimitedLineEdit* nameField() const { return m_name; }
    LimitedLineEdit* addressField() const { return m_address; }
    LimitedPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The error under a field, empty when it was accepted.
    QString nameError() const;
    QString addressError() const;
    QString titleText() const;

    // Checks the fields and closes with the site when every one is accepted.
    void save();

private:
    std::optional<Website> m_website;
    std::optional<Website> m_result;
    QLabel* m_title;
    LimitedLineEdit* m_name;
    LimitedLineEdit* m_address;
    LimitedPlainTextEdit* m_notes;
    QLabel* m_nameError;
    QLabel* m_addressError;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace velk
