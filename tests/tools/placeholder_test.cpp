/*
 * Keeps one empty test that passes by having no checks.
 */
#include <gtest/gtest.h>
TEST(Tools, Placeholder) {}
