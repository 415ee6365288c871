// Changes the framework's client preferences the way a client does: asks
// for a copy, changes it and hands it back.
#pragma once

#include "framework/zorvik.h"

#include <gtest/gtest.h>

template <typename Change>
void ChangePrefs(Change change)
{
    SaverPrefs* prefs = ScrCopyPrefs();
    ASSERT_NE(prefs, nullptr);
    change(*prefs);
    ScrSetPrefs(prefs);
}
