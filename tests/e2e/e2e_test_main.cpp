// Kept for test programs that still name this file: the one main lives in tests/support.
#include "../support/browser_test_main.cpp"
