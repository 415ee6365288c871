// The configuration dialog: a modal property sheet "Screen Saver Properties"
// with the General page (and a client page, which then opens first), run from
// a hidden host dialog that relays the page's notices to the dialog's owner
// and to previews shown in monitor controls of the sheet.
#pragma once

#include "framework/zorvik.h"

#include <windows.h>
#include <prsht.h>

// The dialog procedure of the client's own page (template 2003 of the
// client's module), or null when the client has none. Set by the execute entry.
extern DLGPROC ClientConfigDlgProc;

// Runs the sheet over `owner` (may be null) and answers the sheet's result.
// notifyParent 0 keeps the owner from receiving notices.
INT_PTR DoConfigDialog(HWND owner, LONG notifyParent);

// The notify-parent flag of the dialog that `host` (the hidden host) runs.
LONG NotifyParentFlag(HWND host);

INT_PTR CALLBACK ConfigHostDlgProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam);
// The main entry's ExecuteUserDialog: adds the client page when there is one
// and runs the sheet.
INT_PTR MainExecuteUserDialog(HWND host, PROPSHEETHEADERA* header);
INT_PTR CALLBACK ClientPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
int CALLBACK SheetCallback(HWND sheet, UINT event, LPARAM parameter);
LRESULT CALLBACK SheetSubclassProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the notice to every preview inside a monitor control below `window`.
void ForwardToPreviews(HWND window, const PrefsChangeNotice* notice);
