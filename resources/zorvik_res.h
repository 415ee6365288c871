// Resource numbers of the Zorvik saver framework: its string table, icons,
// bitmaps and dialog templates.
#pragma once

// The numbers a client uses too.
#include "zorvik_client_res.h"

// Preview host
#define IDS_PREVIEW_HOST 50
#define IDS_HOST_NOT_STARTED 51
#define IDS_HOST_NO_RESPONSE 52
#define IDS_HOST_INIT_FAILED 53
#define IDS_HOST_NOT_FOUND 54
#define IDS_HOST_NO_CHILD 55

// Start-up
#define IDS_WRONG_INSTALL_DIR 56

// General settings in the registry
#define IDS_REG_KEY 500
#define IDS_REG_PASSWORD_DELAY 501
#define IDS_REG_PASSWORD_DELAY_INDEX 502
#define IDS_REG_MOUSE_THRESHOLD 503
#define IDS_REG_MOUSE_THRESHOLD_INDEX 504
#define IDS_REG_MOUSE_CORNERS 505
#define IDS_REG_MUTE_SOUND 506
#define IDS_REG_ACTIVE_CONFIG 507

// Monitor control: corner menu texts, the screen's corner points, the
// System Agent warning
#define IDS_CORNER_DEFAULT 3050
#define IDS_CORNER_NOW 3051
#define IDS_CORNER_NEVER 3052
#define IDS_SCREEN_CORNERS 3055
#define IDS_WARNING 3057
#define IDS_NEED_SYSTEM_AGENT 3058

// Monitor control: what a screen reader says of it
#define IDS_ACC_CORNERS 3060
#define IDS_ACC_TOP_LEFT 3061
#define IDS_ACC_TOP_RIGHT 3062
#define IDS_ACC_BOTTOM_RIGHT 3063
#define IDS_ACC_BOTTOM_LEFT 3064
#define IDS_ACC_OPEN_MENU 3065

// Configuration dialog
#define IDS_ABOUT_MENU 3500

// Password components
#define IDS_PWCHANGE_LIBRARY 3520
#define IDS_PWCHANGE_FUNCTION 3521
#define IDS_PWCHANGE_PROVIDER 3522
#define IDS_DESKTOP_KEY 3523
#define IDS_USE_PASSWORD_VALUE 3524
#define IDS_PWVERIFY_LIBRARY 3525
#define IDS_PWVERIFY_FUNCTION 3526

// General page: System Agent, help, sensitivity choices, delay units,
// special password treatment
#define IDS_SYSTEM_AGENT_LIBRARY 3530
#define IDS_SYSTEM_AGENT_DETECT 3531
#define IDS_SCREEN_SAVER_CHANGED 3532
#define IDS_SYSTEM_HELP_FILE 3533
#define IDS_SENSITIVITY_FIRST 3534
#define IDS_SENSITIVITY_LAST 3537
#define IDS_UNIT_SECONDS 3538
#define IDS_UNIT_MINUTES 3539
#define IDS_ALWAYS_PASSWORD 3540
#define IDS_NEVER_PASSWORD 3541

// The framework icon's RT_ICON image.
#define IDI_FRAMEWORK_IMAGE 3199  // the RT_ICON image of icon 199

// The monitor picture with its mask, and the corner buttons by value.
#define IDB_MONITOR 3010
#define IDB_CORNER_DEFAULT 3011
#define IDB_CORNER_NOW 3012
#define IDB_CORNER_NEVER 3013

// Dialog templates: the hidden configuration host, the General page, the
// About box; and the client's own page and About box.
#define IDD_CONFIG_HOST 3600
#define IDD_GENERAL_PAGE 3601
#define IDD_ABOUT 3602

// Controls of the General page
#define IDC_SENSITIVITY_GROUP 3630
#define IDC_SENSITIVITY_LABEL 3631
#define IDC_SENSITIVITY 3632
#define IDC_WAIT_LABEL 3633
#define IDC_DELAY 3634
#define IDC_DELAY_SPIN 3635
#define IDC_DELAY_UNIT 3636
#define IDC_DELAY_AFTER 3637
#define IDC_CORNERS_TEXT 3638
#define IDC_NO_AGENT_TEXT 3639
#define IDC_MONITOR 3640
#define IDC_MUTE_SOUND 3641
#define IDC_ACTIVE_CONFIG 3643
#define IDC_SPECIAL_PASSWORD 3644

// Help contexts of the General page
#define IDH_CORNERS 3100
#define IDH_SENSITIVITY 3101
#define IDH_DELAY 3102
#define IDH_MUTE_SOUND 3105
#define IDH_ACTIVE_CONFIG 3106

// The "&About" entry of the sheet's system menu
#define IDM_ABOUT 3500
