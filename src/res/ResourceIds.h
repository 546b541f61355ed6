// Ids of icons, dialogs, controls and menus (texts are in TextIds.h).
#pragma once

#define IDI_PROGRAM 101

// Usage window.
#define IDD_USAGE 147
#define IDC_USAGE_TEXT 1085   // rich edit
#define IDC_USAGE_TITLE 1104
