#pragma once

#include <gtest/gtest.h>

// ASSERT_HAS_VALUE(optional): like ASSERT_TRUE(optional), fails the test and returns
// from the calling function when `optional` is empty; a message may be streamed after
// it. GoogleTest's assertions pass the condition through an AssertionResult, where
// clang-tidy's bugprone-unchecked-optional-access loses it; this one is a plain
// branch on has_value(), so the lines after it read a value known to be there. The
// switch keeps a caller's `else` from binding to the macro's `if`, as GoogleTest's
// own assertions do.
#define ASSERT_HAS_VALUE(optional)    \
    switch (0)                        \
    case 0:                           \
    default:                          \
        if ((optional).has_value()) { \
        } else                        \
            FAIL() << #optional " holds no value. "
