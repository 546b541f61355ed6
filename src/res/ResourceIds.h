// Ids of icons, dialogs, controls and menus (texts are in TextIds.h).
#pragma once

#define IDI_PROGRAM 101

// Usage window.
#define IDD_USAGE 147
#define IDC_USAGE_TEXT 1085   // rich edit
#define IDC_USAGE_TITLE 1104

// Wizard: icons, header bitmap, menu and the nine pages (dialog numbers are
// also the pages' names in navigation).
#define IDI_WIZARD_BIG   107
#define IDI_WIZARD_SMALL 108
#define IDB_WIZARD_HEADER 131   // 49 x 49, 24-bit
#define IDM_WIZARD       109
#define IDD_PAGE_WELCOME      132
#define IDD_PAGE_PROJECT      107
#define IDD_PAGE_REQUIREMENTS 108
#define IDD_PAGE_USB3         144
#define IDD_PAGE_WINRE_TYPE   109
#define IDD_PAGE_WINPE_TYPE   148
#define IDD_PAGE_SUMMARY      133
#define IDD_PAGE_CREATING     134
#define IDD_PAGE_COMPLETE     135
#define IDD_ABOUT        103
#define IDD_RUN_AND_WAIT 143
#define IDD_LICENCE      145
#define IDC_LIC_GROUP    1230
#define IDC_LIC_TEXT     1231
#define IDC_LIC_ACCEPT   1232
#define IDC_LIC_DECLINE  1233
#define IDC_LIC_INTRO    1234  // the group's text, wrapped (a group box caption is one line)
// Menu commands.
#define IDM_ABOUT          104
#define IDM_EXIT           105
#define IDM_SETTINGS       32774
#define IDM_VIEW_LOG       32775
#define IDM_BOOT_WIM       32776
#define IDM_SEARCH_WINRE   32786
#define IDM_EXTRACT_WINRE  32791
// Page controls.
#define IDC_WELCOME_CAPTION   1011
#define IDC_WELCOME_TEXT      1053
#define IDC_PROJECT_WINRE     1000
#define IDC_PROJECT_WINPE     1001
#define IDC_PROJECT_WINRE_TEXT 1023
#define IDC_PROJECT_WINPE_TEXT 158
#define IDC_TUTORIAL_WINRE    1004
#define IDC_TUTORIAL_WINPE    1003
#define IDC_PROJECT_SETTINGS  1006
#define IDC_REQ_STATUS        1012
#define IDC_PROGRESS          1010   // requirements, USB 3 and overall build bar
#define IDC_REQ_WARNINGS_GROUP 1056
#define IDC_REQ_WARNINGS      1057
#define IDC_REQ_IGNORE        1076
#define IDC_REQ_SEARCH_LINK   1055
#define IDC_USB3_TEXT1        225
#define IDC_USB3_TEXT2        226
#define IDC_USB3_DOWNLOAD     1079
#define IDC_USB3_STATUS_GROUP 1081
#define IDC_USB3_STATUS       1080
#define IDC_USB3_PROGRESS_GROUP 1082
#define IDC_TYPE_MEDIA        1014
#define IDC_TYPE_MODIFY       1013
#define IDC_TYPE_MODIFY_TEXT  1020
#define IDC_TYPE_STATUS_LABEL 1112
#define IDC_TYPE_STATUS       1111
#define IDC_TYPE_RESTORE      1015
#define IDC_TYPE_RESTORE_TEXT 1021
#define IDC_TYPE_BOOT_FILE    1016
#define IDC_TYPE_CVW          1174
#define IDC_ARCH_X86          1017
#define IDC_ARCH_AMD64        1018
#define IDC_WINPE_BOOT_FILE   1019
#define IDC_SUMMARY_TEXT      1032
#define IDC_SUMMARY_CAPTION   1022
#define IDC_BUILD_STATUS      1009
#define IDC_ITEM_PROGRESS     1007
#define IDC_COMPLETE_TITLE    1030
#define IDC_COMPLETE_TEXT     1031
// Small dialogs.
#define IDC_ABOUT_ICON        1200
#define IDC_ABOUT_LINE        1201
#define IDC_ABOUT_LINK        1202
#define IDC_RUN_AND_WAIT_TEXT 1210

// WIM details.
#define IDD_WIM_DETAILS       155
#define IDC_WIMD_GROUP        1160
#define IDC_WIMD_DETAILS      1161   // list view: item, value
#define IDC_WIMD_PROGRAMS     1162   // list view: program, version

// The Boot WIM progress window; the unattended build's up-to-date window uses it too.
#define IDD_BOOTWIM_PROGRESS  149
#define IDC_BWP_ICON          1211  // set from the program (libraries carry no icons)
#define IDC_BWP_GROUP         241
#define IDC_BWP_STATUS        1108
#define IDC_BWP_LINK          1055
#define IDC_BWP_DETAILS_GROUP 1109
#define IDC_BWP_DETAILS       1110

// WinRE extraction from Windows media.
#define IDD_EXTRACT_WINRE     1094
#define IDC_EXT_PATH          1110   // read-only path edit
#define IDC_EXT_BROWSE        1175
#define IDC_EXT_INDEX         1051   // combo
#define IDC_EXT_STATUS        1180
#define IDC_EXT_DETAILS       1181   // read-only multi-line edit

// WinRE search and its row menu.
#define IDD_WINRE_SEARCH      153
#define IDM_WINRE_SEARCH_ROW  154
#define IDC_WRS_INSTRUCTION   254
#define IDC_WRS_LIMIT         1107
#define IDC_WRS_DETAILS       1049
#define IDC_WRS_ALTERNATES    1102
#define IDC_WRS_NETWORK       1169
#define IDC_WRS_SEARCH        1154
#define IDC_WRS_LIST          1155   // list view: file, type, version, location
#define IDC_WRS_PROGRESS      1156   // marquee while searching
#define IDC_WRS_VOLUMES       1158
#define IDC_WRS_FOLDERS       1159
#define IDC_WRS_FOUND         1160
#define IDC_WRS_COPYING       1163
#define IDC_WRS_COPY_PROGRESS 1010   // 0-200: copy, then compare
#define IDM_WRS_SHOW_DETAILS  32901
#define IDM_WRS_USE           32902
#define IDM_WRS_COPY          32903

// The Boot WIM dialog of the wizard's menu and its options menu; the bar is IDC_PROGRESS.
#define IDD_BOOTWIM           150
#define IDM_BOOTWIM_OPTIONS   151
#define IDC_BW_WIM            1110   // read-only WIM edit
#define IDC_BW_RESET          1116   // link: clear booting of the WIM
#define IDC_BW_REMOVE         1117   // link: remove the entries
#define IDC_BW_WIM_BROWSE     1118
#define IDC_BW_RUN            1119
#define IDC_BW_RUN_BROWSE     1120
#define IDC_BW_DETAILS_GROUP  1121
#define IDC_BW_STATUS         1122
#define IDC_BW_DETAILS        1123
#define IDC_BW_DESCRIPTION    1124
#define IDC_BW_STATUS_GROUP   1125
#define IDC_BW_CONFIG_GROUP   1126
#define IDC_BW_RUN_LABEL      1127
#define IDC_BW_WIM_LABEL      1128
#define IDC_BW_OPTIONS        1055   // link: the options menu
#define IDM_BW_CLEAR_WIM      32777
#define IDM_BW_CLEAR_RUN      32778
#define IDM_BW_PROMPT         32779
#define IDM_BW_FORCE          32780
#define IDM_BW_IGNORE_TYPE    32781
#define IDM_BW_OPEN_RUN       32782
#define IDM_BW_SHOW_DETAILS   32783
#define IDM_BW_RUN_IN_WIM     32784
#define IDM_BW_MATCH_LETTERS  32785
