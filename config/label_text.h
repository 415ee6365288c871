// What a screen reader says for a control that a text label names: the
// label's text as read aloud, and the key its mnemonic stands for. Built
// without <windows.h>, so that it takes any text as plain values.
#pragma once

#include <string>

// The label as a name: without its mnemonic markers ("&&" stands for one
// "&") when `prefixesMarked`, with line breaks and runs of blanks as single
// spaces, and without blanks at either end.
std::string NameFromLabel(const char* text, bool prefixesMarked);

// The label's mnemonic, upper-cased: the character after the first single
// "&" (a "&&" is no marker), or 0 when there is none or it is a blank.
char MnemonicOfLabel(const char* text);
