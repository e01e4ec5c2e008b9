#include "GameProgram.h"

#include <cstdio>
#include <sstream>

namespace keyloom::testing {

namespace {

std::wstring NewRecordFile()
{
    wchar_t folder[MAX_PATH] = {};
    wchar_t file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"key", 0, file);
    return file;
}

// Whole lines only: the game may be writing the last one right now.
std::string CompleteLines(const std::wstring& file)
{
    std::string text;
    if (FILE* in = _wfopen(file.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, got);
        std::fclose(in);
    }
    return text.substr(0, text.rfind('\n') + 1);
}

std::wstring CommandLine(const std::wstring& recordFile, const GameBehaviour& behaviour)
{
    return L"\"" STAND_IN_GAME_PROGRAM L"\" \"" + recordFile + L"\" --frame-ms " + std::to_wstring(behaviour.frameMs) +
           L" --hang-ms " + std::to_wstring(behaviour.hangInFirstKeyDownMs) + L" --stall-and-read-ms " +
           std::to_wstring(behaviour.stallAndReadInThirdKeyDownMs);
}

}  // namespace

StandInGame::StandInGame(POINT position, GameBehaviour behaviour)
    : recordFile_(NewRecordFile()), program_(CommandLine(recordFile_, behaviour), L"KeyloomRecordingWindow")
{
    // Moving is no input to the game: it only keeps the windows apart, so each can be clicked.
    if (Window())
        SetWindowPos(Window(), nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

StandInGame::~StandInGame()
{
    Close();
    DeleteFileW(recordFile_.c_str());
}

std::vector<KeyMessage> StandInGame::Records() const
{
    std::vector<KeyMessage> records;
    std::istringstream lines(CompleteLines(recordFile_));
    KeyMessage m{};
    unsigned long long wParam = 0;
    long long lParam = 0;
    while (lines >> m.message >> wParam >> lParam >> m.atMicroseconds >> m.delivery >> m.frameMicroseconds >>
           m.previousFrameMicroseconds) {
        m.wParam = static_cast<WPARAM>(wParam);
        m.lParam = static_cast<LPARAM>(lParam);
        records.push_back(m);
    }
    return records;
}

}  // namespace keyloom::testing
