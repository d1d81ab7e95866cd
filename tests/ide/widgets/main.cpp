/*
 * Builds the widget tests' entry point from the shared Qt test-main macro, with QApplication as
 * the application type.
 */
#include <QApplication>

#include "ide/support/qt_test_main.h"

ZORV_QT_TEST_MAIN(QApplication)
