#pragma once

#include <windows.h>

#include <cstddef>

namespace keyloom::testing {

// A message box or other dialog of the program that owns `window`, on the screen;
// null when there is none; and how many there are.
HWND DialogOf(HWND window);
size_t CountDialogsOf(HWND window);
// DialogOf this test program, in which the code under test shows its boxes.
HWND DialogOfThisProgram();

}  // namespace keyloom::testing
