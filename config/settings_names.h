// Where the General settings live in the current user's registry. Plain
// macros, so that the framework's string table and the programs beside the
// framework (the hot-corner agent) take the same text from one place.
#pragma once

#define ZORVIK_SETTINGS_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers"
#define ZORVIK_CORNERS_VALUE "Mouse Corners"
