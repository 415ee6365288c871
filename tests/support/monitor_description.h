// What the monitor control's description for dialog editors must hold,
// whichever build of the framework handed it out (linked in, or zorvik.dll).
#pragma once

#include <windows.h>
#include <custcntl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Checks every field of a description. The EXPECT checks go on after a mismatch, so one run
// reports all of them.
inline void ExpectMonitorDescription(const CCINFOA& info)
{
    EXPECT_STREQ(info.szClass, "ZorvikMonitorClass");
    EXPECT_EQ(info.flOptions, static_cast<DWORD>(CCF_NOTEXT));
    EXPECT_STREQ(info.szDesc, "Monitor");
    EXPECT_EQ(info.cxDefault, 184u);
    EXPECT_EQ(info.cyDefault, 170u);
    EXPECT_EQ(info.flStyleDefault, 0x50000001u);
    EXPECT_EQ(info.flExtStyleDefault, 0u);
    EXPECT_EQ(info.flCtrlTypeMask, 0xFF3u);
    EXPECT_STREQ(info.szTextDefault, "");
    EXPECT_EQ(info.dwReserved1, 0u);
    EXPECT_EQ(info.dwReserved2, 0u);
    // ASSERT rather than EXPECT: a wrong count or a null table returns from the function before
    // the loop reads aStyleFlags.
    ASSERT_EQ(info.cStyleFlags, 15);
    ASSERT_NE(info.aStyleFlags, nullptr);
    // The named styles in table order: value, mask, name.
    std::vector<std::string> styles;
    for (int i = 0; i < info.cStyleFlags; ++i) {
        const CCSTYLEFLAGA& flag = info.aStyleFlags[i];
        char row[64];
        std::snprintf(row, sizeof row, "0x%lX 0x%lX %s", static_cast<unsigned long>(flag.flStyle),
                      static_cast<unsigned long>(flag.flStyleMask), flag.pszStyle);
        styles.push_back(row);
    }
    // Compared as one list, so a failure prints the whole table. In each corner's group of three,
    // the value-0 entry covers both bits of its mask, and the other two each claim one of those
    // bits.
    EXPECT_EQ(styles, (std::vector<std::string>{
                          "0x0 0x3 MS_NOTHING", "0x1 0x3 MS_PREVIEW", "0x2 0x3 MS_CORNERS",
                          "0x0 0x30 MS_CTOPLEFTDEF", "0x10 0x10 MS_CTOPLEFTNOW", "0x20 0x20 MS_CTOPLEFTNEV",
                          "0x0 0xC0 MS_CTOPRIGHTDEF", "0x40 0x40 MS_CTOPRIGHTNOW", "0x80 0x80 MS_CTOPRIGHTNEV",
                          "0x0 0x300 MS_CBOTRIGHTDEF", "0x100 0x100 MS_CBOTRIGHTNOW", "0x200 0x200 MS_CBOTRIGHTNEV",
                          "0x0 0xC00 MS_CBOTLEFTDEF", "0x400 0x400 MS_CBOTLEFTNOW", "0x800 0x800 MS_CBOTLEFTNEV",
                      }));
}
