// Placeholder: filled in by the work on saver and preview windows.
#include <gtest/gtest.h>
