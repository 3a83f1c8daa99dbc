#pragma once

#include "shell/home/home_destination.h"

#include <QWidget>

class QLabel;

namespace velk {

class AppHeading;

// A plain destination page for tests: the destination's title and,
// under it, the last text it was handed, so hand-overs can be seen and tested.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(HomeDestination destination, QWidget* parent = nullptr);

    HomeDestination destination() const { return m_destination; }
    QString titleText() const;
    // The last handed text as shown; empty before any.
    QString handedText() const;

protected:
    void showHanded(const QString& text);

private:
    HomeDestination m_destination;
    AppHeading* m_title;
    QLabel* m_handed;
};

} // namespace velk
