#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace velk::test {

// The folder one generator writes its pictures into: a subfolder of $VELK_SHOTS_DIR
// (scripts/shots.sh sets it), made when missing.
inline QString shotsDirectory(const QString& name)
{
    const QString root =
        qEnvironmentVariable("VELK_SHOTS_DIR", QDir::tempPath() + QStringLiteral("/velk-shots"));
    const QString folder = QDir(root).filePath(name);
    QDir().mkpath(folder);
    return folder;
}

} // namespace velk::test
