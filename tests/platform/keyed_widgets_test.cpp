/*
 * Drives a keyed row container through repeated refreshes and checks which widgets survive, which
 * are made and in what order they lie. A small fixture puts the container's layout inside a scroll
 * area and counts calls of the row factory. The tests refresh it with changed key lists, then
 * compare widget pointers, the factory count and the layout order. Since widgets are compared by
 * address, a row that was rebuilt with the same text would still fail.
 */
#include "core/widgets/keyed_widgets.h"

#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velk;

namespace {

// A scrolling list of one text field per key, refreshed the way screens do it.
struct KeyedList {
    // The window is on the stack and owns the scroll area, which takes over the content widget in
    // the constructor, so none of the raw pointers is deleted by hand.
    QWidget window;
    QScrollArea* scroll = new QScrollArea(&window);
    QWidget* content = new QWidget;
    QVBoxLayout* layout = new QVBoxLayout(content);
    // Members are initialised in the order they are declared, so this has to stay below the layout
    // it is built on.
    KeyedWidgets<QString, QLineEdit> rows{layout};
    int made = 0;

    KeyedList()
    {
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(scroll);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        window.resize(300, 200);
    }

    // Returns what sync returns: true when the refresh changed something, false when the same keys
    // come again in the same order.
    bool show(const QStringList& keys)
    {
        return rows.sync(keys, [this](const QString& key) {
            ++made;
            auto* field = new QLineEdit(key, content);
            field->setObjectName(key);
            // Twenty rows of at least 40 pixels need 800 or more, far above the window's 200, so
            // there is something to scroll.
            field->setMinimumHeight(40);
            return field;
        });
    }

    // Reads the order from the layout itself, not from the container's own key list. Each item
    // must hold a widget, since a spacer would give a null pointer here.
    QStringList layoutOrder() const
    {
        QStringList names;
        for (int i = 0; i < layout->count(); ++i)
            names << layout->itemAt(i)->widget()->objectName();
        return names;
    }
};

QStringList numbered(int from, int to)
{
    QStringList keys;
    for (int i = from; i <= to; ++i)
        keys << QStringLiteral("row%1").arg(i);
    return keys;
}

} // namespace

TEST(KeyedWidgets, AKeptRowKeepsFocusCursorAndScrollAcrossARefresh)
{
    KeyedList list;
    list.show(numbered(1, 20));
    list.window.show();
    list.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.window));
    test::drainEvents();

    QLineEdit* field = list.rows.widget(QStringLiteral("row15"));
    ASSERT_TRUE(field);
    field->setFocus();
    field->setCursorPosition(2);
    list.scroll->ensureWidgetVisible(field);
    test::drainEvents();
    const int scrolled = list.scroll->verticalScrollBar()->value();
    // With a scroll position of 0 the later comparison would hold even if the refresh reset the
    // bar.
    ASSERT_GT(scrolled, 0);

    // Rows below the focused one come and go; it stays the very same widget.
    QStringList keys = numbered(1, 20);
    keys.removeAll(QStringLiteral("row17"));
    keys << QStringLiteral("row21");
    EXPECT_TRUE(list.show(keys));
    test::drainEvents();

    EXPECT_EQ(list.rows.widget(QStringLiteral("row15")), field);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(list.scroll->verticalScrollBar()->value(), scrolled);
    // Twenty rows from the first call plus row21; dropping row17 makes nothing.
    EXPECT_EQ(list.made, 21);
    EXPECT_EQ(list.layoutOrder(), keys);
}

TEST(KeyedWidgets, MakesMovesAndRemovesOnlyWhatChanged)
{
    KeyedList list;
    EXPECT_TRUE(list.show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QLineEdit* b = list.rows.widget(QStringLiteral("b"));
    EXPECT_FALSE(list.show({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(list.made, 3);

    // Against a, b, c this drops a, moves c to the front, makes d and repeats c. The second c is
    // ignored, so only d adds to the count, from 3 to 4.
    EXPECT_TRUE(
        list.show({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}));
    EXPECT_EQ(list.made, 4);
    EXPECT_EQ(list.rows.widget(QStringLiteral("b")), b);
    EXPECT_EQ(list.layoutOrder(),
              (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(list.rows.keys(),
              (QList<QString>{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_FALSE(list.rows.widget(QStringLiteral("a")));

    // A removed row goes on a later turn, so the signal that led to the refresh may come from it.
    QPointer<QLineEdit> removed = list.rows.widget(QStringLiteral("d"));
    list.show({QStringLiteral("c"), QStringLiteral("b")});
    ASSERT_TRUE(removed);
    // The window is never shown here, so isVisible would be false for any row; isHidden tells that
    // the row itself was hidden.
    EXPECT_TRUE(removed->isHidden());
    test::drainEvents();
    // Deferred deletes are delivered explicitly, because ordinary event processing outside a
    // running event loop may leave them queued. The QPointer turns null once the widget is
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(removed);
}

TEST(KeyedWidgets, ARowThatNoLongerFitsIsMadeAgainAndHiddenRowsStayHidden)
{
    KeyedList list;
    list.show({QStringLiteral("a"), QStringLiteral("b")});
    QLineEdit* a = list.rows.widget(QStringLiteral("a"));
    QLineEdit* b = list.rows.widget(QStringLiteral("b"));
    b->hide();
    // The third argument decides whether a kept row still fits. It says no for the text "a", so
    // that row is made again as "a!", and yes for "b", which keeps its widget. This goes past
    // show, so the factory count stays as it was.
    list.rows.sync(
        {QStringLiteral("a"), QStringLiteral("b")},
        [&list](const QString& key) { return new QLineEdit(key + QStringLiteral("!"), list.content); },
        [](QLineEdit* row, const QString&) { return !row->text().startsWith(QLatin1Char('a')); });
    EXPECT_NE(list.rows.widget(QStringLiteral("a")), a);
    EXPECT_EQ(list.rows.widget(QStringLiteral("a"))->text(), QStringLiteral("a!"));
    EXPECT_EQ(list.rows.widget(QStringLiteral("b")), b);
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(list.layout->count(), 2);
    EXPECT_EQ(list.layout->itemAt(0)->widget(), list.rows.widget(QStringLiteral("a")));

    list.rows.clear();
    EXPECT_EQ(list.layout->count(), 0);
    EXPECT_TRUE(list.rows.widgets().isEmpty());
}
