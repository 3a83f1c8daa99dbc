#pragma once

#include "platform/url_launcher.h"

#include <QList>

namespace velk::test {

// A URL launcher for tests: it records every address and answers as told, including the
// launcher that raises instead of answering.
class FakeUrlLauncher : public UrlLauncher {
public:
    enum class Answer { accept, refuse, raise };

    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        switch (answer) {
        case Answer::accept:
            co_return true;
        case Answer::refuse:
            co_return false;
        case Answer::raise:
            break;
        }
        throw UrlLaunchError(QStringLiteral("The launcher failed (test double)"));
    }

    // Every address asked for, in order, refused ones included.
    QList<QUrl> opened;
    Answer answer = Answer::accept;
};

} // namespace velk::test
