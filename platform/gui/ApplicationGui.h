// The process's QApplication, made the way the console needs it: created once on the
// main thread, then LC_NUMERIC put back to "C" (QApplication sets the C library's
// locale from the environment, and numbers read and written by the framework rely
// on "." as the decimal separator); Qt's own texts in French ("qtbase_fr.qm" from Qt's
// translations folder).
#pragma once

#include <memory>

class QApplication;

// AArgc and AArgv must outlive the application (Qt keeps them).
std::unique_ptr<QApplication> CreerApplicationGui(int& AArgc, char** AArgv);
