#pragma once

class QAbstractButton;
class QIcon;

namespace velk {

// What the generated style sheet cannot say about controls.

// Gives a button with a text its icon at `size` by `size`, standing the button token's gap from the
// text in either layout direction.
void setIconBesideText(QAbstractButton* button, const QIcon& icon, int size);

} // namespace velk
