#pragma once

#include <QWidget>

class QLabel;

namespace velk {

class VelkApp;

// Stands in for the home page until it exists: the application's name and the theme and language
// buttons over an empty page.
class PlaceholderHomePage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderHomePage(VelkApp& root, QWidget* parent = nullptr);

private:
    QLabel* m_title;
};

} // namespace velk
