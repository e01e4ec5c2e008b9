#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace keyloom::testing {

// A case of a parameterised test, known by its name: the name is the test's, and
// what a failure shows of the case. Cases derive from it, so that GoogleTest finds
// the PrintTo below by the base class's namespace.
struct NamedCase {
    const char* name;
};

// Chosen over GoogleTest's own PrintTo, which shows a case as its bytes.
template <std::derived_from<NamedCase> Case>
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Names each test of an INSTANTIATE_TEST_SUITE_P after its case.
struct CaseName {
    template <std::derived_from<NamedCase> Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

}  // namespace keyloom::testing
