// Ids of the settings pages and their controls. The pages reuse control
// numbers, so each page's names carry its own prefix.
#pragma once

#define IDD_SET_BUILD_OPTIONS  137
#define IDD_SET_PROGRAM_PATHS  138
#define IDD_SET_GENERAL        139
#define IDD_SET_LANGUAGE       140
#define IDD_SET_SCRIPTS        141
#define IDD_SET_QFLAUNCHER     142
#define IDD_SET_CVW_WINRE      156

// General
#define IDC_GEN_IGNORE_WARNINGS    1054
#define IDC_GEN_NO_USB_LIMIT       1077
#define IDC_GEN_WIN7_USB3          1078
#define IDC_GEN_SKIP_WINRE_CHECK   1102
#define IDC_GEN_KEEP_BACKUPS       1173
#define IDC_GEN_LOG                1040
#define IDC_GEN_LOG_RESET          1042
#define IDC_GEN_DISM_API           1044
#define IDC_GEN_INSTALLED_DISM     1106
#define IDC_GEN_DISM_X64           1095
#define IDC_GEN_FORCE_UNSIGNED     1107
#define IDC_GEN_DISM_SAVE_LOG      1144
#define IDC_GEN_DISM_LOG_RESET     1145
#define IDC_GEN_PROMPT_RESTART     1049
#define IDC_GEN_FORCE_RESTART      1130
#define IDC_GEN_IGNORE_DRIVE_TYPE  1131
#define IDC_GEN_MATCH_LETTERS      1150
#define IDC_GEN_EDIT_SETTINGS      1105   // link

// Build Options
#define IDC_OPT_PAUSE_BUILD        1046
#define IDC_OPT_STARTNET           1047
#define IDC_OPT_BOOT_PROMPT        1048
#define IDC_OPT_ADD_DRIVERS        1049
#define IDC_OPT_INSTALLED_DRIVERS  1107
#define IDC_OPT_OPTIMIZE           1099
#define IDC_OPT_MBR_RESET          1091
#define IDC_OPT_BITLOCKER          1173
#define IDC_OPT_RESOLUTION         1029   // edit: the Dispo option
#define IDC_OPT_RESOLUTION_LIST    1051
#define IDC_OPT_DPI                1045
#define IDC_OPT_TIME_ZONE          1050
#define IDC_OPT_WIFI_EXPORT        1095
#define IDC_OPT_WIFI_TYPE          1172
#define IDC_OPT_WIFI_CLEAR_TEXT    1102
#define IDC_OPT_WIFI_CONNECT       1141
#define IDC_OPT_MOUSE_SPEED        1148
#define IDC_OPT_MOUSE_PRECISION    1149
#define IDC_OPT_MOUSE_SWAP         1145
#define IDC_OPT_CURSOR_TYPE        1183
#define IDC_OPT_CURSOR_SIZE        1184
#define IDC_OPT_EDIT_STARTNET      1055   // link
#define IDC_OPT_DRIVERS_FOLDER     1103   // link

// Language
#define IDC_LANG_PACK              1051
#define IDC_LANG_FONTS             1107
#define IDC_LANG_LOCALE            1052
#define IDC_LANG_NOTE              204

// Scripts
#define IDC_SCR_INIT               1058
#define IDC_SCR_INIT_HIDE          1101
#define IDC_SCR_RUN                1059
#define IDC_SCR_RUN_HIDE           1102
#define IDC_SCR_BUILD              1092
#define IDC_SCR_BUILD_HIDE         1094
#define IDC_SCR_BUILD_LOG          1095
#define IDC_SCR_EDIT_INIT          1055   // links
#define IDC_SCR_EDIT_RUN           1060
#define IDC_SCR_EDIT_BUILD         1093

// QFLauncher
#define IDC_QFL_MODE_WINPE         1067
#define IDC_QFL_MODE_WINRE         1068
#define IDC_QFL_MODE_CVW           1069
#define IDC_QFL_PARAMETERS         1070
#define IDC_QFL_WPEINIT            1061
#define IDC_QFL_NETWORK            1062
#define IDC_QFL_WIFI               1142
#define IDC_QFL_FIREWALL           1063
#define IDC_QFL_BACKGROUND         1049
#define IDC_QFL_FIND_BOOT          1064
#define IDC_QFL_SEARCH_TIME        1051
#define IDC_QFL_UPDATE             1065
#define IDC_QFL_UPDATE_KIND        1066
#define IDC_QFL_NARRATOR           1107
#define IDC_QFL_KEYBOARD           1095
#define IDC_QFL_LOG                1102
#define IDC_QFL_ON_TOP             1113
#define IDC_QFL_MOUSE_OVER         1145
#define IDC_QFL_MOUSE_LEAVE        1152
#define IDC_QFL_TRANSPARENCY       1115
#define IDC_QFL_STYLE              1153
#define IDC_QFL_DISPLAY_COUNT      1110
#define IDC_QFL_DISPLAY_SPIN       1182
#define IDC_QFL_EDIT_INI           1055   // links
#define IDC_QFL_EDIT_AUTORUN       1072
#define IDC_QFL_WARNING            1071

// CVW WinRE
#define IDC_CVW_BOOTWIM            1171
#define IDC_CVW_DRIVERS            1173
#define IDC_CVW_WPEINIT            1107
#define IDC_CVW_NETWORK            1095
#define IDC_CVW_INIT_SCRIPT        1102
#define IDC_CVW_BUILD_SCRIPT       1049
#define IDC_CVW_NEWER_PROGRAMS     1176
#define IDC_CVW_NEWER_WINRE        1177
#define IDC_CVW_IGNORE_DRIVE_TYPE  1179
#define IDC_CVW_MATCH_LETTERS      1178
#define IDC_CVW_BACKUP             1145
#define IDC_CVW_FOLDER             1110
#define IDC_CVW_BROWSE             1175

// Program Paths
#define IDC_PTH_NOTE               184
#define IDC_PTH_CORVANE            1029
#define IDC_PTH_CORVANE_BROWSE     1033
#define IDC_PTH_CORVANE_VERSION    1096
#define IDC_PTH_OSTRANE            1034
#define IDC_PTH_OSTRANE_BROWSE     1035
#define IDC_PTH_VARNUM             1036
#define IDC_PTH_VARNUM_BROWSE      1037
#define IDC_PTH_VARNUM_VERSION     1090
#define IDC_PTH_KIT                1038
#define IDC_PTH_KIT_BROWSE         1039
#define IDC_PTH_KIT_VERSION        1073
#define IDC_PTH_CHECK_PATH         1055   // link
#define IDC_PTH_INSTALLED          1164
#define IDC_PTH_SELECTED           1165
#define IDC_PTH_WIM                1110
#define IDC_PTH_WIM_BROWSE         1166   // split button
#define IDC_PTH_BOOT_FILES         1051
#define IDC_PTH_ALLOW_REPLACE      1107
#define IDC_PTH_INSTALLED_VERSION  1167
#define IDC_PTH_SELECTED_VERSION   1168
#define IDC_PTH_DETAILS            1129   // link
