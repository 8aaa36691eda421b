// GoogleTest main for tests that need a QGuiApplication.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "support/test_environment.h"

int main(int argc, char** argv)
{
    zelbo::test::pinProcessEnvironment();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
