#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CycleSchedule.h"
#include "GameProgram.h"
#include "OtherProgramInput.h"
#include "RealInput.h"
#include "RunningProgram.h"
#include "Unit1.h"

namespace keyloom::testing {

// The performance counter in microseconds, the clock of the games' records.
int64_t Now();

// The driver types nothing into a game; the one piece of real input a game gets is
// the release of F1 while it has the keyboard focus, since a hotkey takes only the
// key-down. Such a release carries a real lParam (scan code, transition bits), which
// Keyloom's keys never do.
bool IsHotkeyRelease(const KeyMessage& m);
size_t CountHotkeyReleases(const std::vector<KeyMessage>& records);
// For following a game while it records: its newest key may still lack the key-up.
size_t CountKeyDowns(const std::vector<KeyMessage>& records, int64_t fromUs);
// Keyloom's keys among the records in [fromUs, untilUs); adds a failure for any
// record that is neither a key pair with lParam 0 nor a hotkey release.
std::vector<DeliveredKey> KeyloomKeys(const std::vector<KeyMessage>& records, int64_t fromUs, int64_t untilUs);

// How Keyloom's list names a game window: its handle as a number.
std::wstring EntryFor(HWND game);

// A message box or other dialog of the program that owns `window`, on the screen;
// null when there is none.
HWND DialogOf(HWND window);

// Keyloom and stand-in games as the user sees them; the driver only clicks and types.
class KeyloomSession {
protected:
    // Opens `games` stand-in games, each behaving as `behaviour` says, then starts
    // Keyloom and waits until it holds F1.
    void StartKeyloomBesideGames(int games, GameBehaviour behaviour = {});
    // Games side by side below Keyloom's window, each clicked once, so the last one
    // opened is the most recently activated.
    void OpenGames(int count, GameBehaviour behaviour = {});

    HWND Form() const { return keyloom_->Window(); }
    // The hotkey's combo box and "Применить" sit inside their group box.
    HWND Control(ui::ControlId id) const
    {
        const bool grouped = id == ui::IdComboBox1 || id == ui::IdButonon;
        return GetDlgItem(grouped ? GetDlgItem(Form(), ui::IdGroupBox1) : Form(), id);
    }
    // Uppermost first, as the list shows them.
    std::vector<HWND> GamesTopDown() const;
    StandInGame& GameOf(HWND window) const;

    // Replaces the field's text by typing, and waits until it holds `text`.
    void SetField(HWND field, std::wstring_view text);
    void SetField(ui::ControlId id, std::wstring_view text) { SetField(Control(id), text); }
    void ClickButton(ui::ControlId id) { ClickWindow(Control(id)); }
    void PickEntry(size_t index);
    // Picks the hotkey choice `index` (F1 + index) with the mouse, from the drop-down.
    void PickHotkey(size_t index);
    // Types the sequence and the two waits into their fields.
    void EnterCycle(const CycleSettings& cycle);
    // Presses `key`; returns the time taken just before SendInput injected the press.
    static int64_t PressHotkey(WORD key);

    // The program StartKeyloomBesideGames starts.
    std::wstring program_ = Keyloom();
    std::vector<std::unique_ptr<StandInGame>> games_;
    std::unique_ptr<RunningProgram> keyloom_;
};

}  // namespace keyloom::testing
