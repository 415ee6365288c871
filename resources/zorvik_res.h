// Resource numbers of the Zorvik saver framework: its string table, icons,
// bitmaps and dialog templates.
#pragma once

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

// Password components
#define IDS_PWCHANGE_LIBRARY 3520
#define IDS_PWCHANGE_FUNCTION 3521
#define IDS_PWCHANGE_PROVIDER 3522
#define IDS_DESKTOP_KEY 3523
#define IDS_USE_PASSWORD_VALUE 3524
#define IDS_PWVERIFY_LIBRARY 3525
#define IDS_PWVERIFY_FUNCTION 3526
#define IDS_NEVER_PASSWORD 3541

// The framework's own icon; its presence tells that these resources are linked in.
#define IDI_FRAMEWORK 199
