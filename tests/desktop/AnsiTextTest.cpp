#include <gtest/gtest.h>

#include <windows.h>

#include "AnsiText.h"

namespace keyloom::testing {
namespace {

// What GetWindowTextA gives for a window whose text was set as UTF-16.
std::string TextThroughTheAnsiApi(const std::wstring& text)
{
    HWND window = CreateWindowExW(0, L"STATIC", text.c_str(), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    char buffer[256] = {};
    const int length = GetWindowTextA(window, buffer, sizeof buffer);
    DestroyWindow(window);
    return std::string(buffer, static_cast<size_t>(length));
}

class AnsiText : public ::testing::TestWithParam<std::wstring> {};

TEST_P(AnsiText, GivesTheBytesOfTheAnsiWindowFunctions)
{
    EXPECT_EQ(desktop::ToAnsiCodePage(GetParam()), TextThroughTheAnsiApi(GetParam()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, AnsiText,
                         ::testing::Values(L"", L"12 3", L"aZ09 +-", L"\u00E9\u00FC\u00A7",
                                           L"\u0444\u044B\u0432\u0430", L"\u4E2D\u6587", L"1\U0001F600 2"));
// clang-format on

TEST(AnsiTextBytes, PlainAsciiIsUnchanged)
{
    EXPECT_EQ(desktop::ToAnsiCodePage(L"12 3aZ"), "12 3aZ");
}

}  // namespace
}  // namespace keyloom::testing
