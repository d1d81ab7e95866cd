// The main of a Qt test program: include it from exactly one file of the
// area as ZORV_QT_TEST_MAIN(QApplication) (or QCoreApplication). Windows are
// drawn offscreen, and HOME and the XDG folders point at a temporary folder
// for the whole run, so no test touches the user's own configuration.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

#define ZORV_QT_TEST_MAIN(ApplicationClass)                                                   \
  int main(int argc, char** argv) {                                                           \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QTemporaryDir home;                                                                       \
    qputenv("HOME", home.path().toUtf8());                                                    \
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());                          \
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());                       \
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());                            \
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8());                      \
    ApplicationClass application(argc, argv);                                                 \
    ::testing::InitGoogleTest(&argc, argv);                                                   \
    return RUN_ALL_TESTS();                                                                   \
  }
