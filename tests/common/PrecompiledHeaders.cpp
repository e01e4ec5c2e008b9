// The source the test programs' precompiled header is built with; it holds nothing
// of its own.
