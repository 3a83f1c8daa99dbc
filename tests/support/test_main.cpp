#include "engine/asset_folder.h"

#include <QApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// One QApplication for every test program, on the offscreen platform unless told otherwise,
// with the standard folders redirected so no test touches the user's own files, and the build's
// asset folder as the application's (there is no engine), so a program runs the same directly and
// under CTest.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velk-tests"));
    velk::engine::setAssetFolder(QStringLiteral(VELK_BINARY_DIR "/data/assets"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
