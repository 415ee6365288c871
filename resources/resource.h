// Resource numbers of the program.
#pragma once

#define IDI_PROGRAM 100
#define IDS_SAVER_NAME 1
