#include <QApplication>

#include <gtest/gtest.h>

// One QApplication for every test. Without a platform chosen the tests use the offscreen one, which also
// serves the test listing that CTest runs without the tests' environment.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Closing or hiding a window under test must never end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
