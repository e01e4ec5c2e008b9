#pragma once

#include <string>
#include <utility>

#include "CyclePorts.h"

namespace keyloom {

// What the window asks of the thread that presses the keys.
struct CycleRequest {
    enum class Kind {
        Toggle,  // the hotkey was pressed: start or stop, with the fields' values at the press
        Waits,   // the player changed a wait
        Target,  // the player picked a game window
        End,     // the window closes: let go of every key, and end
    };

    Kind kind;
    std::string sequence;  // Toggle: the key sequence field's text
    int click = 0;         // Toggle, Waits: the click and skip waits' values
    int skip = 0;
    WindowId target = 0;  // Target

    static CycleRequest Toggle(std::string sequence, int click, int skip)
    {
        return {Kind::Toggle, std::move(sequence), click, skip};
    }
    static CycleRequest Waits(int click, int skip) { return {Kind::Waits, {}, click, skip}; }
    static CycleRequest PickTarget(WindowId window) { return {Kind::Target, {}, 0, 0, window}; }
    static CycleRequest End() { return {Kind::End, {}, 0, 0, 0}; }
};

// What the thread that presses the keys tells the window, for the player to see.
struct CycleNotice {
    enum class Kind {
        KeysRefused,  // the game refused the keys; the cycle has stopped
        TickFailed,   // a tick failed; the cycle has stopped
    };

    Kind kind;
    Refusal refusal = Refusal::Other;  // KeysRefused
    std::string what;                  // TickFailed: the failure, as its exception tells it
};

}  // namespace keyloom
