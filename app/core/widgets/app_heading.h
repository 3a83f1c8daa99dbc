#pragma once

#include "core/widgets/elided_label.h"

namespace velk {

// A heading that assistive technology announces as one: level 1 in headline small, level 2 in title
// medium, any other level in title small. With maxLines it stops there with an ellipsis. It keeps to
// the window's start edge whatever its text's own direction.
class AppHeading : public ElidedLabel {
    Q_OBJECT
public:
    explicit AppHeading(const QString& text, int level = 1, int maxLines = 0, QWidget* parent = nullptr);

    int level() const { return m_level; }
    void setLevel(int level);

    // The text role a level is drawn in.
    static TextStyle styleFor(int level, const struct AppTheme& theme);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    int m_level;
};

} // namespace velk
