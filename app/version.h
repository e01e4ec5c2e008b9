// The program's name (from desktop/ProgramName.h), maker and version numbers, read
// by the resource script (resources/Keyloom.rc) and by CMake. Plain #defines only:
// windres preprocesses this file.
#ifndef KEYLOOM_VERSION_H
#define KEYLOOM_VERSION_H

#include "ProgramName.h"

// CMake reads the numbers as written (CMakeLists.txt).
// clang-format off
#define KEYLOOM_MAKER_NAME   "Weftline Studio"

// Fixed versions as the version resource takes them: four comma-separated numbers.
#define KEYLOOM_FILE_VERSION    1,2,0,0
#define KEYLOOM_PRODUCT_VERSION 1,2,0,0

// The texts Explorer shows. The product text deliberately differs from the fixed
// product version.
#define KEYLOOM_FILE_VERSION_TEXT    "1.2.0.0"
#define KEYLOOM_PRODUCT_VERSION_TEXT "1.0.0.0"
// clang-format on

#endif
