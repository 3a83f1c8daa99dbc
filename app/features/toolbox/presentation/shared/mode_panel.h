#pragma once

#include "core/design/app_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velk {

class AppHeading;
class ModeGlyph;

// The outlined card every mode panel sits in: a header row with the panel's glyph in the
// primary colour, the title and optional trailing controls, then the body.
class ModePanel : public QWidget {
    Q_OBJECT
public:
    ModePanel(AppIcon icon, const QString& title, QWidget* body, QList<QWidget*> trailing = {},
              QWidget* parent = nullptr);

    void setTitle(const QString& title);
    AppHeading* heading() const { return m_heading; }
    ModeGlyph* glyph() const { return m_glyph; }
    QWidget* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    ModeGlyph* m_glyph = nullptr;
    AppHeading* m_heading = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace velk
