#include "engine/asset_folder.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velk::engine;

// The folder comes from the running engine, else from what the program set, else from beside the
// program; never from the environment, so a test program finds the same folder wherever it runs.
TEST(AssetFolder, TheEngineFirstThenTheChosenFolderThenBesideTheProgram)
{
    const QString chosenByTheTests = assetFolder();
    EXPECT_EQ(chosenByTheTests, QStringLiteral(VELK_BINARY_DIR "/data/assets"));
    qputenv("VELK_BUILD_DIR", "/nowhere");

    QTemporaryDir project;
    {
        const Engine engine(EngineProject::fromFolder(project.path(), {}));
        EXPECT_EQ(assetFolder(), QDir(project.path()).filePath("assets"));
    }
    EXPECT_EQ(assetFolder(), chosenByTheTests);

    setAssetFolder({});
    EXPECT_EQ(assetFolder(), QDir(QCoreApplication::applicationDirPath()).filePath("data/assets"));
    setAssetFolder(chosenByTheTests);
    qunsetenv("VELK_BUILD_DIR");
}
