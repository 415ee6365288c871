/* Resource numbers of the full example: the framework's numbers for a
   client's own page and About box, and the controls on them. */
#pragma once

#include <zorvik_client_res.h>

#define IDC_SPEED 2010          /* combo box: slow, normal, fast */
#define IDC_PAGE_MONITOR 2011   /* monitor control with a live preview */
#define IDS_DESCRIPTION 1       /* the saver's name in the display settings */
