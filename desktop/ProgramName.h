// The program's name: the resource script's version record (through app/version.h)
// and the C++ code's captions both take it from here. windres preprocesses this file
// too, so the C++ lines stand behind RC_INVOKED.
#ifndef KEYLOOM_PROGRAM_NAME_H
#define KEYLOOM_PROGRAM_NAME_H

#define KEYLOOM_PROGRAM_NAME "Keyloom"

#ifndef RC_INVOKED
namespace keyloom::desktop {

// The program's title; it captions its window and its message boxes.
inline constexpr wchar_t kProgramTitle[] = L"" KEYLOOM_PROGRAM_NAME;

}  // namespace keyloom::desktop
#endif

#endif
