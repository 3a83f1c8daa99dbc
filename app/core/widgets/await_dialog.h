#pragma once

#include "core/widgets/dialog_scrim.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QString;

namespace velk {

// Waits until the dialog finishes (its result code), or until it is destroyed unfinished
// (QDialog::Rejected). The dialog must already be open (with open(), never exec()).
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Covers the dialog's window with a scrim named `scrimName`, opens the dialog on it with `focus` given
// the keyboard and waits until it finishes; the scrim and the dialog go once the caller has read it.
// True when the dialog was accepted and still exists.
QCoro::Task<bool> askOnScrim(QDialog* dialog, DialogScrim::Placement placement, const QString& scrimName,
                             QWidget* focus);

// Opens the dialog on a scrim over `context` (DialogScrim::open, with `focus` given the keyboard)
// and waits until it finishes. Gives what `read` takes from the dialog as it is accepted, before it
// deletes itself; nothing when it was not accepted or `context` went meanwhile.
template <typename T>
QCoro::Task<std::optional<T>> chooseOnScrim(QWidget* context, QDialog* dialog,
                                            DialogScrim::Placement placement, QWidget* focus,
                                            std::function<T()> read)
{
    QPointer<QWidget> guard(context);
    auto chosen = std::make_shared<std::optional<T>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [chosen, read] { *chosen = read(); });
    DialogScrim::open(context, dialog, placement, focus);
    auto waiting = awaitDialog(dialog);
    const int answer = co_await waiting;
    if (answer != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace velk
