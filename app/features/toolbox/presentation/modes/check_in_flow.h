#pragma once

#include "features/toolbox/presentation/tools/qr_tool_content.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace velk {

class LimitedLineEdit;
class PanelBox;
struct ScenarioDrafts;

// The event check-in: an optional event name and the link of a check-in form become a QR code and
// a short notice. The code holds the accepted link exactly. A new name keeps the code and rewords
// the notice; a new link drops both until Generate is pressed again.
class CheckInFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype nameLimit = 120;
    static constexpr qsizetype linkLimit = 3000;

    explicit CheckInFlow(std::shared_ptr<ScenarioDrafts> drafts, QWidget* parent = nullptr);

    // The notice for the result bar, none without a code.
    std::optional<QString> resultText() const { return m_resultText; }

    LimitedLineEdit* nameField() const { return m_name; }
    LimitedLineEdit* linkField() const { return m_link; }
    QLabel* linkError() const { return m_error; }
    QPushButton* generateButton() const { return m_generate; }
    ToolQrPreview* preview() const { return m_preview.data(); }
    QWidget* noticeCard() const;
    QLabel* noticeHeading() const { return m_noticeHeading; }
    QLabel* addressLine() const { return m_address; }
    // Generate, as the button does.
    void generate();

signals:
    void resultTextChanged();

private:
    void retranslate();
    void restyle();
    void refresh();

    std::shared_ptr<ScenarioDrafts> m_drafts;
    std::optional<QString> m_resultText;
    QString m_errorText;

    QLabel* m_nameLabel;
    LimitedLineEdit* m_name;
    QLabel* m_linkLabel;
    LimitedLineEdit* m_link;
    QLabel* m_error;
    QPushButton* m_generate;
    QWidget* m_result;
    QPointer<ToolQrPreview> m_preview;
    PanelBox* m_notice;
    QLabel* m_noticeHeading;
    QLabel* m_instruction;
    QLabel* m_address;
};

} // namespace velk
