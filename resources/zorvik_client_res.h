/* Resource numbers that a client of the Zorvik framework uses in its own
   resource script and code. Plain #defines only, so that windres, C and C++
   all read it. */
#pragma once

/* The client's own dialog templates: a property page shown before the
   General page, and an About box that replaces the framework's. */
#define IDD_CLIENT_PAGE 2003
#define IDD_CLIENT_ABOUT 2004

/* In an About template, the static control that gets the framework's
   version appended to its text; controls 1 (IDOK) and 2 (IDCANCEL) close it. */
#define IDC_ABOUT_VERSION 10

/* Icons: the program's own (the sheet's icon), and the framework's, whose
   presence tells that the framework's resources are linked in. */
#define IDI_PROGRAM_ICON 100
#define IDI_FRAMEWORK 199

/* Texts that a client using zorvik.dll may carry in its string table to
   replace the framework's: the sheet's caption and the help file of its
   controls. A statically linked client's module holds the framework's
   resources, which carry both numbers already: the link refuses a second. */
#define IDS_SHEET_TITLE 3501
#define IDS_HELP_FILE 3560

/* Numbers the framework's resources take; a client keeps its own resources
   outside these ranges (the texts above excepted). */
#define ZORVIK_RESERVED_FIRST_LOW 50
#define ZORVIK_RESERVED_LAST_LOW 56
#define ZORVIK_RESERVED_FIRST_REGISTRY 500
#define ZORVIK_RESERVED_LAST_REGISTRY 507
#define ZORVIK_RESERVED_FIRST 3000
#define ZORVIK_RESERVED_LAST 3699
