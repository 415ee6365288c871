/*
 * Turns a label's text into the name a screen reader speaks and the key its mnemonic stands for.
 * Each function walks the text once with plain character tests, so no locale or Windows call is
 * involved.
 */
#include "config/label_text.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string NameFromLabel(const char* text, bool prefixesMarked)
{
    std::string name;
    bool blankPending = false;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (prefixesMarked && c == '&') {
            // "&&" is one "&"; a lone marker is dropped.
            if (p[1] != '&')
                continue;
            ++p;
        }
        if (IsBlank(c)) {
            // A blank before the first kept character is dropped. Later blanks only leave one
            // pending space, written before the next kept character, so trailing blanks never
            // appear.
            blankPending = !name.empty();
            continue;
        }
        if (blankPending)
            name += ' ';
        blankPending = false;
        name += c;
    }
    return name;
}

char MnemonicOfLabel(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            continue;
        if (p[1] != '&')
            return IsBlank(p[1]) ? 0 : Upper(p[1]);
        ++p;
    }
    return 0;
}
