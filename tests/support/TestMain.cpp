// One QApplication for every test program, offscreen, so that widgets,
// timers and socket notifiers work as in the program.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName("Fetchlark");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
