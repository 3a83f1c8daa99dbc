#pragma once

#include "platform/file_dialogs.h"

#include <QList>

#include <deque>
#include <variant>

namespace velk::test {

// File dialogs that cannot be shown: every call throws, as on a system without them.
class RefusingFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QWidget*, OpenFileOptions) override
    {
        throw FileDialogError("No file dialog (test double)");
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> openFiles(QWidget*, OpenFileOptions) override
    {
        throw FileDialogError("No file dialog (test double)");
        co_return {};
    }
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, SaveFileOptions) override
    {
        throw FileDialogError("No file dialog (test double)");
        co_return std::nullopt;
    }
};

// File dialogs that answer from a script, one answer per call in order, and remember what each
// call asked for. An empty script answers as a cancel.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Fail {};
    // A list of paths, a cancel (an empty list) or a failure.
    using Answer = std::variant<QStringList, Fail>;

    void answer(QStringList paths) { script.push_back(std::move(paths)); }
    void answer(QString path) { script.push_back(QStringList{std::move(path)}); }
    void cancel() { script.push_back(QStringList{}); }
    void fail() { script.push_back(Fail{}); }

    QCoro::Task<std::optional<QString>> openFile(QWidget*, OpenFileOptions options) override
    {
        opens.append(options);
        const QStringList paths = next();
        co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
    }
    QCoro::Task<QStringList> openFiles(QWidget*, OpenFileOptions options) override
    {
        opens.append(options);
        co_return next();
    }
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, SaveFileOptions options) override
    {
        saves.append(options);
        const QStringList paths = next();
        co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
    }

    QList<OpenFileOptions> opens;
    QList<SaveFileOptions> saves;

private:
    QStringList next()
    {
        if (script.empty())
            return {};
        Answer a = std::move(script.front());
        script.pop_front();
        if (std::holds_alternative<Fail>(a))
            throw FileDialogError("The file dialog failed (test double)");
        return std::get<QStringList>(a);
    }

    std::deque<Answer> script;
};

} // namespace velk::test
