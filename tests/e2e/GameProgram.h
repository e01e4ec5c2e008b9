#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RecordingWindow.h"
#include "RunningProgram.h"

namespace keyloom::testing {

// The stand-in game as a program of its own, at `position` on the screen, recording
// into a file of its own that is deleted with it, and behaving as `behaviour` says
// (reading its messages once per frame, hanging in its first key-down).
class StandInGame {
public:
    explicit StandInGame(POINT position, GameBehaviour behaviour = {});
    ~StandInGame();
    StandInGame(const StandInGame&) = delete;
    StandInGame& operator=(const StandInGame&) = delete;

    HWND Window() const { return program_.Window(); }
    // The keyboard messages the game has written so far (it writes every 20 ms or so),
    // and all it got once Close has returned.
    std::vector<KeyMessage> Records() const;
    bool Close() { return program_.Close(); }
    // Ends the game at once, as the system ends a program that does not answer.
    bool End() { return program_.End(); }

private:
    std::wstring recordFile_;
    RunningProgram program_;
};

}  // namespace keyloom::testing
