// The preview area: the black screen of the monitor picture, the host
// window's first child, which a saver's preview window fills. While no
// preview is in it, it shows a short line (the note) in the window's font.
// What it shows comes from this process's memory, never from its window
// text, which any program can change; the text is set too, for screen
// readers.
#pragma once

#include "host/host_logic.h"

#include <windows.h>

#include <string_view>

namespace host {

constexpr char kAreaClass[] = "TevrinPreviewArea";

bool RegisterPreviewArea(HINSTANCE instance);

// The note and the font the area draws it in; the area paints again, all
// of it, under any window in it too.
void ShowAreaNote(HWND area, AreaNote note, std::string_view file = {});
void SetAreaFont(HWND area, HFONT font);
AreaNote AreaNoteOf(HWND area);

// Paints the whole area black again, under whatever window is in it: a
// preview that paints nothing of its own shows no trace of a note.
void RepaintArea(HWND area);

}  // namespace host
