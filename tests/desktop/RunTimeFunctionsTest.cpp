#include <gtest/gtest.h>

#include "CaseNames.h"
#include "RunTimeFunctions.h"
#include "SystemDll.h"

namespace keyloom::testing {
namespace {

// A misspelt name or a wrong DLL is no error: the lookup finds nothing, and the
// program quietly takes its fallback. The system the tests run on has every one of
// them, so each must be found there.
template <const auto& function>
bool IsFound()
{
    const desktop::SystemDll dll(function.dll);
    return dll.Find(function) != nullptr;
}

struct Lookup : NamedCase {
    bool (*isFound)();
};

class RunTimeFunction : public ::testing::TestWithParam<Lookup> {};

TEST_P(RunTimeFunction, IsFoundInItsDll)
{
    EXPECT_TRUE(GetParam().isFound()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Declared, RunTimeFunction,
    ::testing::Values(Lookup{"SetDefaultDllDirectories", &IsFound<desktop::kSetDefaultDllDirectories>},
                      Lookup{"SetProcessInformation", &IsFound<desktop::kSetProcessInformation>},
                      Lookup{"ChangeWindowMessageFilterEx", &IsFound<desktop::kChangeWindowMessageFilterEx>},
                      Lookup{"GetDpiForWindow", &IsFound<desktop::kGetDpiForWindow>},
                      Lookup{"GetDpiForSystem", &IsFound<desktop::kGetDpiForSystem>},
                      Lookup{"AdjustWindowRectExForDpi", &IsFound<desktop::kAdjustWindowRectExForDpi>},
                      Lookup{"timeBeginPeriod", &IsFound<desktop::kTimeBeginPeriod>},
                      Lookup{"timeEndPeriod", &IsFound<desktop::kTimeEndPeriod>}),
    CaseName());

}  // namespace
}  // namespace keyloom::testing
