#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CycleSchedule.h"
#include "GameProgram.h"
#include "KeyRecords.h"
#include "Now.h"
#include "OtherProgramInput.h"
#include "PlayerSteps.h"
#include "ProgramDialogs.h"
#include "RealInput.h"
#include "RunningProgram.h"
#include "Unit1.h"

namespace keyloom::testing {

// How Keyloom's list names a game window: its handle as a number.
std::wstring EntryFor(HWND game);

// One copy of Keyloom, driven as the user drives it: the driver only clicks and types.
class KeyloomCopy : public RunningProgram {
public:
    explicit KeyloomCopy(std::wstring program) : RunningProgram(std::move(program), ui::TForm1::kClassName) {}

    HWND Form() const { return Window(); }
    HWND Control(ui::ControlId id) const { return ControlOf(Form(), id); }
    // Keyloom's message box or other dialog, if one is open.
    HWND Dialog() const { return DialogOf(Form()); }
    // Expects one box, captioned "Keyloom", telling that `key` is another program's,
    // and closes it.
    void CloseTakenKeyBox(const std::wstring& key) const;

    // Replaces the field's text by typing, and waits until it holds `text`.
    static void SetField(HWND field, std::wstring_view text);
    void SetField(ui::ControlId id, std::wstring_view text) { SetField(Control(id), text); }
    void ClickButton(ui::ControlId id) { ClickWindow(Control(id)); }
    void PickEntry(size_t index);
    // Refreshes the list and picks `game`'s entry in it.
    void PickGame(const StandInGame& game);
    // Picks the hotkey choice `index` (F1 + index) with the mouse, from the drop-down.
    void PickHotkey(size_t index);
    // Types the sequence and the two waits into their fields.
    void EnterCycle(const CycleSettings& cycle);
};

// Keyloom and stand-in games as the user sees them; the driver only clicks and types.
// What it does in Keyloom's window goes to the copy started first.
class KeyloomSession {
protected:
    // Opens `games` stand-in games, each behaving as `behaviour` says, then starts
    // Keyloom and waits until it holds F1.
    void StartKeyloomBesideGames(int games, GameBehaviour behaviour = {});
    // A second copy of Keyloom beside the first, as a player runs one per game window.
    // Both start at the same place: the first is dragged aside before.
    void StartSecondCopy();
    // Games side by side below Keyloom's window, each clicked once, so the last one
    // opened is the most recently activated.
    void OpenGames(int count, GameBehaviour behaviour = {});
    // The whole set-up of a player's run: Keyloom beside `games` games, the cycle typed
    // in, the list refreshed and the uppermost game picked.
    void SetUpCycle(const CycleSettings& cycle, int games = 1, GameBehaviour behaviour = {});
    // From now on Keyloom is started on a platform that fails as `fault` says (see
    // FaultyPlatform.cpp).
    void UseFaultyPlatform(std::wstring fault);

    HWND Form() const { return keyloom_->Form(); }
    HWND Control(ui::ControlId id) const { return keyloom_->Control(id); }
    HWND Dialog() const { return keyloom_->Dialog(); }
    // Uppermost first, as the list shows them.
    std::vector<HWND> GamesTopDown() const;
    StandInGame& GameOf(HWND window) const;
    // The game opened last.
    StandInGame& Game() const { return *games_.back(); }

    static void SetField(HWND field, std::wstring_view text) { KeyloomCopy::SetField(field, text); }
    void SetField(ui::ControlId id, std::wstring_view text) { keyloom_->SetField(id, text); }
    void ClickButton(ui::ControlId id) { keyloom_->ClickButton(id); }
    void PickEntry(size_t index) { keyloom_->PickEntry(index); }
    void PickGame(const StandInGame& game) { keyloom_->PickGame(game); }
    void PickHotkey(size_t index) { keyloom_->PickHotkey(index); }
    void EnterCycle(const CycleSettings& cycle) { keyloom_->EnterCycle(cycle); }
    // Presses `key`; returns the time taken just before SendInput injected the press.
    static int64_t PressHotkey(WORD key);

    // Presses `key` and waits until `game` got `keys` key-downs; returns the press time.
    int64_t StartAndAwait(const StandInGame& game, size_t keys, WORD key = VK_F1);
    // Presses `key`, waits a quiet time and expects no key at `game` from the press and
    // a grace on; returns the press time.
    int64_t StopAndExpectQuiet(const StandInGame& game, WORD key = VK_F1);
    // Both: a run of at least `keys` keys.
    HotkeyRun RunUntilKeys(const StandInGame& game, size_t keys, WORD key = VK_F1);

    // F1 starts the cycle in the game opened last from the sequence's first key, "1",
    // and F1 again stops it.
    void ExpectF1StartsAndStops();
    // Keyloom runs, its window is there and no box is open.
    void ExpectKeyloomAliveWithoutABox();

    // The program StartKeyloomBesideGames starts.
    std::wstring program_ = Keyloom();
    std::wstring fault_;  // KEYLOOM_FAULT for it, if any
    std::vector<std::unique_ptr<StandInGame>> games_;
    std::unique_ptr<KeyloomCopy> keyloom_;
    std::unique_ptr<KeyloomCopy> secondCopy_;  // after StartSecondCopy
};

}  // namespace keyloom::testing
