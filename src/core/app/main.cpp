#include "Platform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Platform::prepareEnvironment();
    QApplication app(argc, argv);
    return 0;
}
