// Names of the numbered texts. Blocks by subsystem, so that each part of the
// program adds its texts without renumbering another's. String ids are their
// own namespace (up to 65535), so the later subsystems have blocks above the
// first table's 104-1093:
//   104-149 start-up and shutdown      150-249 log and program settings
//   250-299 host probe and workers     300-449 command line and usage
//   450-599 process runner, DISM, WIM information
//   600-699 discovery                  700-1093 kit reports, build configuration
//   2000-2299 requirements check       2300-2599 CVW modes and their backups
//   2600-3399 build pipeline and its stages (registry, programs, start-up
//             files, boot media, installed WinRE update, language and drivers)
//   3400-3999 WinRE tools (restore, details, search, extraction, suitability)
//   4000-4399 Boot WIM                 4400-4799 drivers, Wi-Fi, USB 3 download
//   5000-5999 wizard, settings pages, small dialogs
#pragma once

#define IDS_PROGRAM_NAME              104  // "QFWinPE/RE Builder"
#define IDS_PROGRAM_VERSION           105  // "1.32"
#define IDS_FMT_PROGRAM_AND_VERSION   106  // "%s v%s"
#define IDS_INITIALIZING              107
#define IDS_ERR_REQUIRES_XP           108
#define IDS_FMT_WINDOWS_VERSION       109  // "Windows version: %s [%s"
#define IDS_ARCH_X64_CLOSE            110  // ", x64]"
#define IDS_ARCH_X86_CLOSE            111  // ", x86]"
#define IDS_FMT_ERR_LINK_REQUIRED     112
#define IDS_FMT_WARN_LINK             113
#define IDS_INITIALIZATION_COMPLETE   114
#define IDS_FMT_PROCESSING_COMMAND    115
#define IDS_FMT_LANG_SELECTED         116  // "/lang:%s (%d)"
#define IDS_ERR_INVALID_COMMAND_LINE  117
#define IDS_ERR_REQUIRED_NOT_FOUND    118
#define IDS_ERR_REQUIRED_EXIT         119
#define IDS_FMT_PROGRAM_EXITING       120
#define IDS_CHECKING_REQUIRED_FILES   121
#define IDS_ERR_REQUIRED_MISSING      122
#define IDS_FMT_MISSING_FILE          123
#define IDS_WARNING_PREFIX            124  // "Warning:"
#define IDS_ERROR_PREFIX              125  // "Error:"
#define IDS_INFO_PREFIX               126  // "Info:"
// Log and program settings (150-249)
#define IDS_CREATING_SETTINGS_FILE    150
#define IDS_IMPORTING_SAVED_SETTINGS  151
#define IDS_FMT_FILE_COPIED_TO_CONFIG 152
#define IDS_FMT_IMPORTING_SCRIPT      153
#define IDS_IMPORTING_SAVED_LAUNCHER  154
#define IDS_IMPORTING_SAVED_STARTNET  155
#define IDS_DPI_USE_DEFAULT           156

// Command line and usage (300-449).
#define IDS_USAGE_ERR_UNKNOWN_PARAMETERS     300
#define IDS_USAGE_GENERAL_TITLE              301
#define IDS_USAGE_GENERAL_BOOTWIM            302
#define IDS_USAGE_GENERAL_BUILD              303
#define IDS_USAGE_GENERAL_DETAIL_HINT        304
#define IDS_USAGE_GENERAL_DETAIL_EXAMPLE     305
#define IDS_USAGE_GENERAL_RUN_HELP           306
#define IDS_USAGE_EXAMPLE                    307  // "Example:"
#define IDS_USAGE_MORE_DETAILS               308
#define IDS_USAGE_LAUNCHER_DEFAULT           309
#define IDS_USAGE_FMT_WINDOW_TITLE           310  // "%s, %s %s"
#define IDS_USAGE_VERSION_WORD               311  // "Version"
#define IDS_USAGE_BOOTWIM_TITLE              320
#define IDS_USAGE_SYN_WIM_PATH               321  // " wim_path ["
#define IDS_USAGE_SYN_SCRIPT_FILE            322  // " script_file] ["
#define IDS_USAGE_SYN_DELAY                  323  // " [delay]] ["
#define IDS_USAGE_BOOTWIM_DESCRIPTION        324
#define IDS_USAGE_BOOTWIM_RUN                325
#define IDS_USAGE_BOOTWIM_RUN_LOCATION       326
#define IDS_USAGE_BOOTWIM_RUN_INTERNAL       327
#define IDS_USAGE_BOOTWIM_RUN_EXAMPLE        328
#define IDS_USAGE_BOOTWIM_RUN_LAUNCHER       329
#define IDS_USAGE_BOOTWIM_NOBOOT             330
#define IDS_USAGE_BOOTWIM_QUIET              331
#define IDS_USAGE_BOOTWIM_FORCE              332
#define IDS_USAGE_BOOTWIM_IDT                333
#define IDS_USAGE_BOOTWIM_MDL                334
#define IDS_USAGE_BOOTWIM_MDL_LAUNCHER       335
#define IDS_USAGE_BOOTWIM_RESET              336
#define IDS_USAGE_BOOTWIM_REMOVE             337
#define IDS_USAGE_BOOTWIM_EXAMPLE1_COMMAND   338
#define IDS_USAGE_BOOTWIM_EXAMPLE1_TEXT      339
#define IDS_USAGE_BOOTWIM_EXAMPLE2_COMMAND   340
#define IDS_USAGE_BOOTWIM_EXAMPLE2_TEXT      341
#define IDS_USAGE_BOOTWIM_CVW_TITLE          350
#define IDS_USAGE_BOOTWIM_CVW_DESCRIPTION    351
#define IDS_USAGE_FMT_MIN_BUILDER            352  // "Builder %d.%d, "
#define IDS_USAGE_FMT_MIN_LAUNCHER           353  // "QFLauncher %d.%d, "
#define IDS_USAGE_FMT_MIN_CVW                354  // "CVW %d.%d, "
#define IDS_USAGE_MIN_WINDOWS                355
#define IDS_USAGE_BOOTWIM_CVW_CVW            356
#define IDS_USAGE_BOOTWIM_CVW_CVW1           357
#define IDS_USAGE_BOOTWIM_CVW_FORCE          358
#define IDS_USAGE_REBUILD                    359
#define IDS_USAGE_BOOTWIM_CVW_CENTRE         360
#define IDS_USAGE_BOOTWIM_CVW_EXAMPLE1_COMMAND 361
#define IDS_USAGE_BOOTWIM_CVW_EXAMPLE1_TEXT  362
#define IDS_USAGE_BOOTWIM_CVW_EXAMPLE2_COMMAND 363
#define IDS_USAGE_BOOTWIM_CVW_EXAMPLE2_TEXT  364
#define IDS_USAGE_BUILD_TITLE                380
#define IDS_USAGE_BUILD_DESCRIPTION          381
#define IDS_USAGE_BUILD_QFWINRE              382
#define IDS_USAGE_BUILD_QFWINPE              383
#define IDS_USAGE_BUILD_32                   384
#define IDS_USAGE_BUILD_64                   385
#define IDS_USAGE_BUILD_MD                   386
#define IDS_USAGE_BUILD_EXAMPLE1_COMMAND     387
#define IDS_USAGE_BUILD_EXAMPLE1_TEXT        388
#define IDS_USAGE_BUILD_EXAMPLE2_COMMAND     389
#define IDS_USAGE_BUILD_EXAMPLE2_TEXT        390
#define IDS_USAGE_BUILD_CVW_TITLE            400
#define IDS_USAGE_BUILD_CVW_DESCRIPTION      401
#define IDS_USAGE_BUILD_CVW_CVW              402
#define IDS_USAGE_BUILD_CVW_CVW1             403
#define IDS_USAGE_BUILD_CVW_EXAMPLE1_COMMAND 404
#define IDS_USAGE_BUILD_CVW_EXAMPLE1_TEXT    405
#define IDS_USAGE_BUILD_CVW_EXAMPLE2_COMMAND 406
#define IDS_USAGE_BUILD_CVW_EXAMPLE2_TEXT    407
// The unattended build (420-439).
#define IDS_UNATT_STARTED                    420  // "Command line build operation started"
#define IDS_UNATT_SWITCHING_TO_BOOTWIM       421
#define IDS_UNATT_FMT_REBUILD_NOT_REQUIRED   422  // "Rebuild of %s not required"
#define IDS_UNATT_ERR_REQUIRES_WIN7          423
#define IDS_UNATT_REBUILD                    424
#define IDS_UNATT_CLOSE                      425
#define IDS_UNATT_ERR_FMT_SHEET              426

// Deployment kit names and reports (700-759)
#define IDS_KIT_UNKNOWN                     700
#define IDS_KIT_WIN7_AIK                    701
#define IDS_KIT_WIN80_ADK                   702
#define IDS_KIT_WIN81_ADK                   703
#define IDS_FMT_KIT_WIN10_ADK               704  // "Windows 10 ADK (%d.%d.%d)"
#define IDS_FMT_KIT_WIN11_ADK               705  // "Windows 11 ADK (%d.%d.%d)"
#define IDS_LOCATING_DISM                   710
#define IDS_FMT_ERR_ADK_INCOMPLETE_NO_PATH  711  // "(%d,%d)": ADK DISM present, add-on present
#define IDS_ADK_ADDON_HINT                  712
#define IDS_ERR_ADK_INCOMPLETE              713
#define IDS_ERR_KIT_NOT_FOUND               714
#define IDS_FMT_BUILD_SOURCE                715  // "Build source: %s" with the kit name
#define IDS_FMT_ERR_ADK_INCOMPLETE          716  // "(%d,%d)" as 711
#define IDS_FMT_ERR_KIT_PATH_INVALID        717  // "(Path: %s)"
#define IDS_ERR_KIT_PATH_INVALID            718
#define IDS_LOCATING_WINPE_FILES            720
#define IDS_FMT_ERR_FILE_NOT_FOUND          721  // "Error: File not found (%s)"
#define IDS_WINPE_WIM_64                    722
#define IDS_WINPE_WIM_32                    723
#define IDS_ERR_WINPE_FILES_NOT_FOUND       724
// Build configuration (760-819)
#define IDS_BUILD_SOURCE_UNKNOWN            760  // the build source text until a check sets it

// Process runner and DISM access
#define IDS_FMT_ERR_PROCESS_START     450  // "Error: Process failed to start (Code %d)."
#define IDS_ERR_TERMINATING_PROCESS   451
#define IDS_ADDING_DRIVER             452  // "Adding driver: " (the name follows)
#define IDS_FMT_WARN_DISM_API_LOAD    453  // "... (%d)" with the system error
#define IDS_WARN_DISM_API_LINK        454
#define IDS_WARN_DISM_API_INIT        455
#define IDS_INITIALIZING_DISM         456
#define IDS_USING_INSTALLED_DISM      457
#define IDS_USING_X64_DISM            458
#define IDS_DISABLING_DISM_API        459  // appended to IDS_USING_X64_DISM after a blank
#define IDS_INFO_DISM_API_WIN10_KIT   460
#define IDS_ERR_DISM_INIT_FAILED      461
#define IDS_FMT_DISM_INITIALIZED      462  // "DISM initialized (%s)": "A" programming interface, "E" dism.exe
#define IDS_DRIVER_SUCCESS            463
#define IDS_DRIVER_FAILED             464

// System tools and the build ID (570-599)
#define IDS_FMT_WARN_BUILD_ID_REFUSED 570  // "... (%s)" the BuildID value that cannot be part of a file name

// Installed WinRE location (600-639).
#define IDS_LOCATING_WINRE                   600
#define IDS_FMT_WINRE_LOCATED_ACTIVE         601  // "WinRE located (%s, active): %s" folder, file name
#define IDS_FMT_WARN_WINRE_INSTALLED_MISSING 602  // "(Path: %s)" the file the recovery entry names
#define IDS_WARN_WINRE_INSTALLED_MISSING     603  // the note of 602
#define IDS_ERR_INSTALLED_WINRE_NOT_FOUND    604
#define IDS_FMT_WINRE_LOCATED                605  // "WinRE located (%s): %s"
#define IDS_WINRE_DEFAULTS_MISSING           606  // logged after "Warning:" and a blank
#define IDS_ERR_BAD_VOLUME_PATH              607
#define IDS_FMT_ERR_ENUM_VOLUMES             608  // "(%d)" GetLastError
#define IDS_FMT_ERR_QUERY_DEVICE             609
#define IDS_FMT_ERR_FINISH_VOLUMES           610

// Wizard frame and small dialogs (5000-5199).
#define IDS_WIZ_NEXT                  5000  // "&Next >"
#define IDS_WIZ_BACK                  5001  // "< &Back"
#define IDS_WIZ_CANCEL                5002
#define IDS_WIZ_FINISH                5003
#define IDS_WIZ_START                 5004  // "&Start" on the summary page
#define IDS_WIZ_EXIT                  5005  // "E&xit" in place of Finish
#define IDS_WIZ_TITLE_WELCOME         5010
#define IDS_WIZ_SUB_WELCOME           5011
#define IDS_WIZ_TITLE_PROJECT         5012
#define IDS_WIZ_SUB_PROJECT           5013
#define IDS_WIZ_TITLE_REQUIREMENTS    5014
#define IDS_WIZ_SUB_REQUIREMENTS      5015
#define IDS_WIZ_TITLE_USB3            5016
#define IDS_WIZ_SUB_USB3              5017
#define IDS_WIZ_TITLE_BUILD_TYPE      5018
#define IDS_WIZ_SUB_WINRE_TYPE        5019
#define IDS_WIZ_SUB_WINPE_TYPE        5020
#define IDS_WIZ_TITLE_SUMMARY         5021
#define IDS_WIZ_SUB_SUMMARY           5022
#define IDS_WIZ_TITLE_CREATING        5023
#define IDS_WIZ_SUB_CREATING          5024
#define IDS_WIZ_TITLE_COMPLETE        5025
#define IDS_WIZ_SUB_COMPLETE          5026
#define IDS_WIZ_WELCOME_TEXT_WINRE    5030  // Windows 6.1 or later
#define IDS_WIZ_WELCOME_TEXT          5031
#define IDS_WIZ_ASK_EDIT_SETTINGS     5040
#define IDS_WIZ_CONFIRM_ACTION        5041  // "Confirm action..."
#define IDS_WIZ_PROGRAM_PAUSED        5042
#define IDS_WIZ_EDITING_SETTINGS      5043
#define IDS_WIZ_VIEWING_LOG           5044
#define IDS_WIZ_NO_LOG_FILE           5045
#define IDS_WIZ_VIEW_LOG              5046  // caption of 5045
#define IDS_WIZ_RESTORE_NO_CANCEL     5047
#define IDS_WIZ_ASK_CANCEL_BUILD      5048
#define IDS_WIZ_CONFIRM               5049
#define IDS_WIZ_SETTINGS_RELOADED     5050  // logged at level 2
#define IDS_RUN_ERR_NO_COMMAND        5060  // "Error: No command line specified."
#define IDS_RUN_FMT_ERR_CREATE        5061  // "... (%d)" with the system error
#define IDS_RUN_COMPLETE              5062
#define IDS_RUN_FMT_ERR_TOO_LONG      5063  // "... (%d characters)"
#define IDS_FILE_WIM                  5070
#define IDS_FILE_RUN                  5071
#define IDS_FILE_WINRE_WIM            5072
#define IDS_FILE_ALL_WIM              5073
#define IDS_FILE_ISO                  5074
#define IDS_FILE_INSTALL_WIM          5075

// Wizard pages 2-9 (5100-5399).
#define IDS_PG_REQ_PASSED              5100
#define IDS_PG_REQ_WARNINGS            5101
#define IDS_PG_REQ_WARNING             5102
#define IDS_PG_REQ_NOT_REQUIRED        5103
#define IDS_PG_REQ_CANCELED            5104
#define IDS_PG_REQ_CANCELING           5105
#define IDS_PG_USB3_CANCELING          5110
#define IDS_PG_USB3_CANCELED           5111
#define IDS_PG_STATUS_NOT_CHECKED      5120
#define IDS_PG_STATUS_NOT_FOUND        5121
#define IDS_PG_STATUS_WIN7             5122
#define IDS_PG_STATUS_QFWINRE          5123
#define IDS_PG_STATUS_QFWINPE          5124
#define IDS_PG_STATUS_X64              5125
#define IDS_PG_STATUS_WITH_CORVANE     5126
#define IDS_PG_STATUS_WINRE            5127
#define IDS_PG_STATUS_WINPE            5128
#define IDS_PG_CVW_RADIO               5130
#define IDS_PG_CVW_BOOTWIM_SUFFIX      5131
#define IDS_PG_CVW_WINRE_SUFFIX        5132
#define IDS_PG_RESTORE_SELECTED        5133
#define IDS_PG_RESTORE_SELECTED_TEXT   5134
#define IDS_PG_SUM_PROJECT             5140
#define IDS_PG_SUM_QFWINPE             5141
#define IDS_PG_SUM_QFWINRE             5142
#define IDS_PG_SUM_ARCH                5143
#define IDS_PG_SUM_AMD64               5144
#define IDS_PG_SUM_X86                 5145
#define IDS_PG_SUM_TYPE                5146
#define IDS_PG_SUM_SOURCE              5147
#define IDS_PG_TYPE_MODIFY             5150
#define IDS_PG_TYPE_RESTORE            5151
#define IDS_PG_TYPE_MEDIA              5152
#define IDS_PG_TYPE_BOOT_FILE          5153
#define IDS_PG_TYPE_CVW_BOOTWIM        5154
#define IDS_PG_TYPE_CVW_WINRE          5155
#define IDS_PG_BUILD_CANCELING         5160
#define IDS_PG_BUILD_FINISHED          5161
#define IDS_PG_BUILD_CANCELED          5162
#define IDS_PG_RESTORE_COMPLETE        5170
#define IDS_PG_BUILD_SUCCEEDED         5171
#define IDS_PG_WINRE_UPDATED           5172
#define IDS_PG_RUN_PRESSEL             5173
#define IDS_PG_BOOT_FILE               5174
#define IDS_PG_BOOT_FILE_QFWINPE       5175
#define IDS_PG_BOOT_FILE_QFWINRE       5176
#define IDS_PG_BOOT_FILE_CREATED       5177

// Requirements check (2000-2299)
#define IDS_FMT_VERIFYING_REQUIREMENTS      2000  // "Verifying build requirements (%s)" with the project
#define IDS_PROJECT_QFWINRE                 2001
#define IDS_PROJECT_QFWINPE                 2002
#define IDS_CHECKING_PATHS                  2003
#define IDS_FMT_CORVANE_FOUND               2004  // "Corvane %s found: %s" product version, folder
#define IDS_FMT_ERR_CORVANE_NOT_FOUND       2005  // "(Path: %s)"
#define IDS_ERR_CORVANE_NOT_FOUND           2006
#define IDS_ERR_CORVANE_UNSUPPORTED         2007
#define IDS_ERR_QFLAUNCHER_UNSUPPORTED      2008
#define IDS_FMT_OSTRANE_FOUND               2009
#define IDS_FMT_WARN_OSTRANE_NOT_FOUND      2010  // "(Path: %s)"
#define IDS_WARN_OSTRANE_NOT_FOUND          2011  // the note of 2010
#define IDS_FMT_BRINDLE_FOUND               2012
#define IDS_FMT_COPPICE_FOUND               2013
#define IDS_FMT_VARNUM_FOUND                2014  // "Varnum %s %s (...): %s" version, IDS_FOUND, folder
#define IDS_FOUND                           2015
#define IDS_FMT_WARN_VARNUM_NOT_FOUND       2016  // "(Path: %s)"
#define IDS_WARN_VARNUM_NOT_FOUND           2017
#define IDS_WARN_BOOT_FILE_DISABLED_LOG     2018
#define IDS_WARN_BOOT_FILE_DISABLED         2019  // the note of 2018
#define IDS_FMT_BUILD_SOURCE_WINRE          2020  // "%s WinRE" with the Windows name
#define IDS_FMT_BUILD_SOURCE_WINRE_LOG      2021  // "... %s [%d.%d.%s] WinRE"
#define IDS_FMT_ERR_DISM_NOT_FOUND          2022  // "(Path: %s)"
#define IDS_ERR_DISM_NOT_FOUND              2023
#define IDS_ERR_DISM_VERSION_UNKNOWN        2024
#define IDS_FMT_ERR_DISM_UNSUPPORTED        2025  // "[%d.%d]"
#define IDS_WARN_DISM_INIT_WINRE            2026  // logged after "Warning:" and a blank
#define IDS_WARN_WINRE_VERSION_NOT_FOUND    2027  // the same
#define IDS_WARN_WINRE_VERSION_ERROR        2028  // the same
#define IDS_FMT_INSTALLED_WINRE_VERSION     2029  // "%d.%d.%d ... %s ... %d ... %d"
#define IDS_SKIPPING_WINRE_STATUS           2030
#define IDS_WINRE_LISTING_UNSUPPORTED       2031
#define IDS_FMT_WARN_WINRE_PROGRAMS         2032  // "(%d,0x%X)"
#define IDS_FMT_BACKUP_WINRE_VERSION        2033  // as 2029
#define IDS_WARN_BACKUP_VERSION_NOT_FOUND   2034  // logged after "Warning:" and a blank
#define IDS_WARN_BACKUP_VERSION_ERROR       2035  // the same
#define IDS_BACKUP_FOUND                    2036
#define IDS_UPDATING_BACKUP                 2037
#define IDS_BACKING_UP_WINRE                2038
#define IDS_ERR_BACKUP_COPY                 2039
#define IDS_FMT_ERROR_CODE                  2040  // "%s (0x%X)": a text and the system error
#define IDS_DELETING_BACKUP_CANCELED        2041
#define IDS_VERIFYING_BACKUP                2042
#define IDS_BACKUP_CREATED                  2043
#define IDS_ERR_BACKUP_COMPARE              2044
#define IDS_WARN_WINRE_OTHER_VERSION_LOG    2045
#define IDS_WARN_WINRE_OTHER_VERSION        2046
#define IDS_WARN_WINRE_OTHER_ARCH_LOG       2047
#define IDS_WARN_WINRE_OTHER_ARCH           2048
#define IDS_WARN_BACKUP_NOT_FOUND           2049
#define IDS_BACKUP_NOT_FOUND_SEARCH         2050  // shown with the WinRE search link
#define IDS_ERR_UNABLE_LOCATE_WINRE         2051
#define IDS_FMT_BUILD_SOURCE_SELECTED       2052  // "(%s)" the selected WIM
#define IDS_ERR_NO_WIM_SPECIFIED            2053
#define IDS_ERR_WIM_NOT_FOUND               2054
#define IDS_ERR_UNABLE_USE_WIM              2055
#define IDS_WARN_MBR_RESET_LOG              2056
#define IDS_WARN_MBR_RESET                  2057
#define IDS_VERIFICATION_COMPLETE           2058
#define IDS_VERIFICATION_ABORTED            2059
#define IDS_DONE                            2060
#define IDS_ARCH_TEXT_X64                   2061  // "x64"
#define IDS_ARCH_TEXT_X86                   2062  // "x86"
#define IDS_ARCH_TEXT_UNKNOWN               2063  // "(unknown)"

// CVW modes (2300-2599)
#define IDS_CVW_FMT_WARN_UP_TO_DATE         2300  // "%s is up to date. ..." with the mode's name
#define IDS_CVW_BOOTWIM_NAME                2301  // "CVW BootWIM"
#define IDS_CVW_WINRE_NAME                  2302  // "CVW WinRE"
#define IDS_CVW_FMT_ERR_SAVE_DATA           2303  // "... %s data file" with 2301 or 2302
#define IDS_CVW_CHECKING_REBUILD            2304

// Build pipeline (2600-2799)
#define IDS_PIPE_FMT_CREATING_BUILD         2600  // "Creating %s build"
#define IDS_PIPE_ARCHITECTURE               2601  // "Architecture", after " ("
#define IDS_PIPE_ARCH_AMD64_CLOSE           2602  // ": AMD64)"
#define IDS_PIPE_ARCH_X86_CLOSE             2603  // ": x86)"
#define IDS_PIPE_SUFFIX_CVW_BOOTWIM         2604
#define IDS_PIPE_SUFFIX_CVW_WINRE           2605
#define IDS_PIPE_SUFFIX_UPDATE_WINRE        2606
#define IDS_PIPE_SUFFIX_BOOTFILE            2607
#define IDS_PIPE_FMT_BUILD_ID               2608
#define IDS_PIPE_FMT_BUILD_PATH             2609
#define IDS_PIPE_INFO_BUILDSCRIPT_OFF       2610
#define IDS_PIPE_COPYING_WINRE              2611
#define IDS_PIPE_SWITCHING_TO_BACKUP        2612
#define IDS_PIPE_ERR_COPY_WINRE             2613
#define IDS_PIPE_COPYING_WINPE              2614
#define IDS_PIPE_ERR_COPY_WINPE             2615
#define IDS_PIPE_IMAGE_WINPE                2616  // "WinPE", the %s of "%s image"
#define IDS_PIPE_IMAGE_WINRE                2617
#define IDS_PIPE_FMT_IMAGE_ARCH             2618  // "%s image file architecture: %s [%d.%d.%d.%d]"
#define IDS_PIPE_FMT_ERR_OPEN_SESSION       2619
#define IDS_PIPE_FMT_CONFIGURING            2620
#define IDS_PIPE_FINALIZING                 2621
#define IDS_PIPE_BUILD_PAUSED               2622
#define IDS_PIPE_PAUSED_CAPTION             2623
#define IDS_PIPE_PAUSED_MESSAGE             2624
#define IDS_PIPE_PROMPT_CONTINUE            2625
#define IDS_PIPE_BUILD_RESUMED              2626
#define IDS_PIPE_FMT_NOT_SAVED              2627
#define IDS_PIPE_FMT_SAVING                 2628
#define IDS_PIPE_FMT_ERR_SAVE               2629  // with the numbers
#define IDS_PIPE_FMT_ERR_SAVE_TEXT          2630  // the failure text
#define IDS_PIPE_PREPARING_UNMOUNT          2631
#define IDS_PIPE_OPTIMIZING                 2632
#define IDS_PIPE_FMT_WARN_OPTIMIZE          2633
#define IDS_PIPE_OPTIMIZE_TOO_OLD           2634
#define IDS_PIPE_OPTIMIZE_MANY_IMAGES       2635
#define IDS_PIPE_ERR_OPTIMIZE               2636
#define IDS_PIPE_ERR_COPY_ISO               2637
#define IDS_PIPE_STATUS_CANCELED            2638
#define IDS_PIPE_STATUS_FAILED              2639
#define IDS_PIPE_STATUS_WARNINGS            2640
#define IDS_PIPE_STATUS_SUCCESS             2641
#define IDS_PIPE_FMT_WARN_STALE_CHECK       2642
#define IDS_PIPE_FMT_MOUNT_IN_USE           2643
#define IDS_PIPE_PERFORMING_CLEANUP         2644
#define IDS_PIPE_FMT_WARN_STALE_UNMOUNT     2645
#define IDS_PIPE_FMT_WARN_CLEANUP           2646
#define IDS_PIPE_FMT_MOUNTING               2647
#define IDS_PIPE_FMT_ERR_MOUNT              2648
#define IDS_PIPE_MOUNT_CAPTION              2649
#define IDS_PIPE_FMT_MOUNT_MESSAGE          2650  // "The %s image couldn't be mounted successfully.\n\n"
#define IDS_PIPE_MOUNT_MESSAGE_FOLDER       2651  // "... Mount folder:\n"
#define IDS_PIPE_MOUNT_MESSAGE_END          2652
#define IDS_PIPE_PROMPT_RETRY_CANCEL        2653
#define IDS_PIPE_OPERATION_CANCELED         2654
#define IDS_PIPE_USER_CANCELED              2655
#define IDS_PIPE_USER_RETRY                 2656
#define IDS_PIPE_FMT_UNMOUNTING             2657
#define IDS_PIPE_FMT_ERR_UNMOUNT            2658
#define IDS_PIPE_UNMOUNT_CAPTION            2659
#define IDS_PIPE_FMT_UNMOUNT_MESSAGE        2660
#define IDS_PIPE_UNMOUNT_MESSAGE_FOLDER     2661
#define IDS_PIPE_UNMOUNT_MESSAGE_END        2662

// Image registry and program injection (2800-2999)
#define IDS_REG_FMT_HIVE_LOADED             2800  // "Info: %s hive loaded manually (0x%X)" with DEFAULT, SOFTWARE or SYSTEM
#define IDS_REG_FMT_ERR_HIVE_ACCESS         2801  // "Error: Unable to access %s hive (0x%X)"
#define IDS_REG_FMT_LOAD_ERROR              2802  // " (0x%X)", the load's error after 2800 or 2801
#define IDS_REG_ERR_HIVES_ACCESS            2803
#define IDS_REG_FMT_ERR_HIVE_LOAD           2804  // "Error: Unable to load %s hive"
#define IDS_REG_ERR_HIVES_LOAD              2805
#define IDS_REG_FMT_ERR_HIVE_UNLOAD         2806  // "Error: Unable to unload %s hive"
#define IDS_REG_FMT_WARN_CONFIGURING        2807  // "Warning: Error configuring %s" with WinPE or WinRE
#define IDS_INJ_FMT_ADDING                  2820  // "%s [%s]": what is added and its version
#define IDS_INJ_ADDING_QFLAUNCHER           2821
#define IDS_INJ_ADDING_CORVANE              2822
#define IDS_INJ_ADDING_OSTRANE              2823
#define IDS_INJ_ADDING_BRINDLE              2824
#define IDS_INJ_ADDING_COPPICE              2825
#define IDS_INJ_ADDING_VARNUM               2826
#define IDS_INJ_SKIPPING_CVL                2827  // logged indented

// Image start-up configuration (2900-2999)
#define IDS_START_FMT_WARN_MBR_NOT_FOUND    2900  // "Warning: MBR reset option not applied (file not found: %s)"
#define IDS_START_WARN_MBR_BOOT_FILE        2901
#define IDS_START_FMT_WARN_SCRIPT_NOT_FOUND 2902  // "Warning: Build script not found (%s)"
#define IDS_START_RUNNING_BUILD_SCRIPT      2903  // logged with " (BuildScript.cmd)" after it
#define IDS_START_FMT_WARN_SCRIPT_PROCESS   2904  // "(%d)": the system error

// Language, packages and drivers stages (3000-3199)
#define IDS_LPD_FMT_ADDING_LANGUAGE_PACK    3000  // "Adding language pack %s"
#define IDS_LPD_WARN_LANGUAGE_PACK          3001
#define IDS_LPD_FMT_SETTING_INPUT_LOCALE    3002  // "Setting input locale %s"
#define IDS_LPD_WARN_INPUT_LOCALE           3003
#define IDS_LPD_SETTING_TIME_ZONE           3004
#define IDS_LPD_FMT_TIME_ZONE_LOG           3005  // "%s [Code: %s, %s]": 3004, code, display text
#define IDS_LPD_WARN_TIME_ZONE              3006
#define IDS_LPD_EXPORTING_WIFI              3007
#define IDS_LPD_INFO_WIFI_UNSUPPORTED       3008
#define IDS_LPD_INSTALLING_PACKAGES         3009  // "Installing WinPE packages:"
#define IDS_LPD_FMT_ERR_PACKAGE             3010  // "(%d,0x%X)": result, exit code for result 9
#define IDS_LPD_FMT_ERR_FILE_NOT_FOUND      3011  // "Error: File not found (%s)"
#define IDS_LPD_PREPARING_INSTALLED_DRIVERS 3012
#define IDS_LPD_INSTALLED_DRIVERS_SKIPPED   3013
#define IDS_LPD_ADDING_DRIVERS              3014
#define IDS_LPD_CLEANING_INSTALLED_DRIVERS  3015

// CVW build backup and restore (2400-2499)
#define IDS_CVWB_FMT_BACKING_UP             2400  // with 2301 or 2302
#define IDS_CVWB_ERR_FOLDER_MISSING         2401
#define IDS_CVWB_ERR_FOLDER_INVALID         2402
#define IDS_CVWB_ERR_SUBFOLDER              2403
#define IDS_CVWB_BACKING_UP_FILE            2404
#define IDS_CVWB_ERR_BACKUP                 2405  // logged with " (0x1)" or " (0x2)"
#define IDS_CVWB_VERIFYING_BACKUP           2406
#define IDS_CVWB_ERR_BACKUP_COMPARE         2407
#define IDS_CVWB_BACKUP_COMPLETED           2408
#define IDS_CVWB_ERR_BACKUP_DATA            2409
#define IDS_CVWB_FMT_RESTORING              2410  // with 2301 or 2302
#define IDS_CVWB_ERR_NO_SUBFOLDER           2411
#define IDS_CVWB_RESTORING_FILE             2412
#define IDS_CVWB_ERR_RESTORE                2413  // logged with " (0x1)" or " (0x2)"
#define IDS_CVWB_VERIFYING_RESTORE          2414
#define IDS_CVWB_ERR_RESTORE_COMPARE        2415
#define IDS_CVWB_RESTORE_COMPLETED          2416
#define IDS_CVWB_ERR_RESTORE_DATA           2417
#define IDS_CVWB_CHECKING_BACKUP            2418
#define IDS_CVWB_BUILD_NOT_REQUIRED         2419
#define IDS_CVWB_BACKUP_RESTORED            2420

// Installed WinRE update and CVW delivery (3300-3399)
#define IDS_UPD_CREATING_CVW_BOOTWIM        3300
#define IDS_UPD_ERR_COPY_CVW_BOOTWIM        3301  // logged with " (0x%X)"
#define IDS_UPD_COPY_SUCCESSFUL             3302
#define IDS_UPD_VERIFYING_IMAGE             3303
#define IDS_UPD_CVW_BOOTWIM_VERIFIED        3304
#define IDS_UPD_ERR_COMPARE_CVW_BOOTWIM     3305
#define IDS_UPD_UPDATING_WINRE              3306
#define IDS_UPD_ERR_SPACE_UNKNOWN           3307
#define IDS_UPD_ERR_SPACE_LOW               3308
#define IDS_UPD_ERR_COPY_BACKUP             3309  // logged with " (0x%X)"
#define IDS_UPD_ERR_COPY_INSTALLED          3310  // logged with " (0x%X)"
#define IDS_UPD_VERIFYING_WINRE             3311
#define IDS_UPD_WINRE_VERIFIED              3312
#define IDS_UPD_ERR_COMPARE_WINRE           3313
#define IDS_UPD_APPLYING_CUSTOMIZATION      3314
#define IDS_UPD_FMT_ERR_PUT_BACK            3315  // the kept copy's path

// Installed WinRE restore (3500-3599)
#define IDS_RST_RESTORING                   3500
#define IDS_RST_FMT_CHOICE                  3501  // after 3500: WinRESource, AllowUserWIMReplaceWinRE
#define IDS_RST_FMT_ERR_INSTALLED_MISSING   3502  // the file name
#define IDS_RST_ERR_SOURCE_MISSING          3503
#define IDS_RST_ERR_SPACE_UNKNOWN           3504
#define IDS_RST_ERR_SPACE_LOW               3505
#define IDS_RST_ERR_COPY                    3506  // logged with " (0x%X)"
#define IDS_RST_COPY_SUCCESSFUL             3507
#define IDS_RST_VERIFYING                   3508
#define IDS_RST_ERR_COMPARE                 3509
#define IDS_RST_VERIFIED                    3510
#define IDS_RST_REMOVING_CUSTOMIZATION      3511
#define IDS_RST_WARN_WINRE_REAGENT          3512
#define IDS_RST_WARN_WINDOWS_REAGENT        3513
#define IDS_RST_CUSTOMIZATION_REMOVED       3514
#define IDS_RST_CUSTOMIZATION_NOT_FOUND     3515
#define IDS_RST_COMPLETE                    3516
#define IDS_RST_COMPLETED                   3517

// Boot media tree, boot file and media writer (3100-3299)
#define IDS_MEDIA_COPYING_BOOT_FILES        3100  // "Copying booting files"
#define IDS_MEDIA_FMT_BOOT_FILES_MODES      3101  // "%s (%d,%d)": 3100, configured and resolved source
#define IDS_MEDIA_CREATING_LAYOUT           3102
#define IDS_MEDIA_WARN_BOOT_FILES_MISSING   3103
#define IDS_MEDIA_WARN_CD_FILE_MISSING      3104
#define IDS_MEDIA_FMT_CREATING_BOOT_FILE    3105  // "Creating boot file %s.bin"
#define IDS_MEDIA_BOOT_FILE_CREATED         3106
#define IDS_MEDIA_ERR_BOOT_FILE             3107
#define IDS_MEDIA_FMT_CMD_BOOT_LINE         3108  // the command file's first comment, with the file name
#define IDS_MEDIA_CMD_MOVED_LINE            3109
#define IDS_MEDIA_FMT_WELCOME               3110  // pressel.cfg welcome, first sentence
#define IDS_MEDIA_FMT_WELCOME_GUIDE         3111
#define IDS_MEDIA_WELCOME_NEXT              3112

// Installed driver collection (4400-4499)
#define IDS_DRV_FMT_INSTANCE                4400  // "%s %s %04d: %s, %s, %s": mark, class, number, INF, device ID, description
#define IDS_DRV_FMT_FOLDER                  4401  // "    %s %s": mark, store folder
#define IDS_DRV_FMT_EXCLUDED_FOLDER         4402  // "Excluded due to folder name match (%s)"

// Wi-Fi profile export (4450-4549)
#define IDS_WIFI_NOT_SUPPORTED              4450
#define IDS_WIFI_ERR_SAVE_DATA              4451
#define IDS_WIFI_FMT_ERR_OPEN               4452  // "Error: Unable to open handle (%u)"
#define IDS_WIFI_FMT_ERR_ENUM               4453  // "Error: Unable to enumerate interfaces (%u)"
#define IDS_WIFI_FMT_INTERFACE              4454  // "Interface [%d]: %s %s": number, description, 4455|4456
#define IDS_WIFI_CONNECTED                  4455  // "(connected)"
#define IDS_WIFI_NOT_CONNECTED              4456  // "(not connected)"
#define IDS_WIFI_FMT_ERR_QUERY              4457  // "Error: Unable to query interface (%u)"
#define IDS_WIFI_FMT_ERR_LIST               4458  // "Error: Unable to get profile list (%u)"
#define IDS_WIFI_FMT_PROFILE_ERROR          4459  // "Profile: %s (Error: %u)"
#define IDS_WIFI_FMT_PROFILE_SAVE_ERROR     4460  // "Profile: %s (Error: Unable to save profile data)"
#define IDS_WIFI_FMT_PROFILE_EXPORTED       4461  // "Profile: %s (exported)"
#define IDS_WIFI_NO_PROFILES                4462
#define IDS_WIFI_EXPORTING_FILES            4463
#define IDS_WIFI_FMT_EXPORTING_FILE         4464  // "Exporting: %s" with the file name

// USB 3 driver download and zip extraction (4550-4649)
#define IDS_USB3_PREPARING_LOG              4550
#define IDS_USB3_PREPARING                  4551
#define IDS_USB3_ERR_INTERNET               4552
#define IDS_USB3_ERR_DEST_FILE              4553
#define IDS_USB3_ERR_URL                    4554
#define IDS_USB3_FMT_FILE_NAME              4555  // "Download file name: %s"
#define IDS_USB3_FMT_FILE_SIZE              4556  // "Download file size: %d"
#define IDS_USB3_WARN_SIZE                  4557
#define IDS_USB3_DOWNLOADING                4558
#define IDS_USB3_ERR_DOWNLOAD               4559
#define IDS_USB3_DOWNLOAD_COMPLETE          4560
#define IDS_USB3_ERR_VERIFY                 4561
#define IDS_USB3_FMT_EXPECTED               4562  // "Expected: %s": the digest setting
#define IDS_USB3_FMT_FOUND                  4563  // "Found: %s": the archive's digest
#define IDS_USB3_EXTRACTING_LICENSE         4564
#define IDS_USB3_ERR_LICENSE_FILE           4565
#define IDS_USB3_PROMPT_LOG                 4566
#define IDS_USB3_WAITING                    4567
#define IDS_USB3_ACCEPTED                   4568
#define IDS_USB3_EXTRACTING_DRIVERS         4569
#define IDS_USB3_DECLINED_LOG               4570
#define IDS_USB3_ABORTED                    4571
#define IDS_USB3_FAILED                     4572
#define IDS_USB3_NOT_EXTRACTED              4573
#define IDS_USB3_COMPLETE                   4574
#define IDS_ZIP_FMT_ERR_BEGIN               4575  // "Error: Unable to begin file extraction (%d)"
#define IDS_ZIP_ERR_DEST_NAMESPACE          4576
#define IDS_ZIP_ERR_ZIP_NAMESPACE           4577
#define IDS_ZIP_FMT_ERR_COMPLETE            4578  // "Error: Unable to complete file extraction (%d)"
#define IDS_USB3_ERR_OPEN_LICENSE           4580

// WIM details (3400-3599)
#define IDS_WIMD_MODE_BOOTWIM               3400
#define IDS_WIMD_MODE_WINRE_SEARCH          3401
#define IDS_WIMD_MODE_WINRE_SOURCE          3402
#define IDS_WIMD_MODE_INSTALLED_WINRE       3403
#define IDS_WIMD_FMT_LOG                    3404  // "WIM details: %s" with the path
#define IDS_WIMD_FMT_LOG_MODE               3405  // "WIM details (%s): %s" mode name, path
#define IDS_WIMD_WARN_DISM_INIT             3406
#define IDS_WIMD_WARN_VERSION               3407
#define IDS_WIMD_TYPE_WINRE_WIM             3408  // "WinRE [WIM]"
#define IDS_WIMD_TYPE_WINPE_WIM             3409
#define IDS_WIMD_FMT_SERVICE_PACK           3410  // "build %d, level %d"
#define IDS_WIMD_ARCH_UNKNOWN               3411  // "(unknown)"
#define IDS_WIMD_LISTING_UNSUPPORTED        3412
#define IDS_WIMD_FMT_WIM_VERSION            3413  // "WIM %d.%d.%d, %s, %s"
#define IDS_WIMD_FMT_WARN_PROGRAMS          3414  // "(%d,0x%X)" result, dism.exe exit code
#define IDS_WIMD_TYPE_QFWINRE               3415
#define IDS_WIMD_TYPE_QFWINPE               3416
#define IDS_WIMD_TYPE_WINRE                 3417
#define IDS_WIMD_TYPE_WINPE                 3418
#define IDS_WIMD_PROGRAM_VERSIONS           3419  // "Quillfen Program Versions"
#define IDS_WIMD_ARCHITECTURE               3420
#define IDS_WIMD_VERSION                    3421
#define IDS_WIMD_SERVICE_PACK               3422
#define IDS_WIMD_FOUND_UNKNOWN_VERSION      3423
#define IDS_WIMD_NOT_FOUND                  3424
#define IDS_WIMD_TITLE                      3425  // "WIM Details"
#define IDS_WIMD_FMT_TITLE_MODE             3426  // "WIM Details - %s" with the mode's name
#define IDS_WIMD_COLUMN_ITEM                3427
#define IDS_WIMD_COLUMN_VALUE               3428
#define IDS_WIMD_COLUMN_PROGRAM             3429
#define IDS_WIMD_COLUMN_VERSION             3430
#define IDS_WIMD_WARN_UNKNOWN_MODE          3431
#define IDS_WIMD_ERROR                      3432  // "Error" (a row label)
#define IDS_WIMD_UNKNOWN_MODE               3433
#define IDS_WIMD_ROW_FILE                   3434
#define IDS_WIMD_ROW_PATH                   3435
#define IDS_WIMD_ROW_TYPE                   3436
#define IDS_WIMD_CVW_BOOTWIM_SUFFIX         3437  // " (CVW BootWIM)", after the type
#define IDS_WIMD_PROGRAM_CORVANE            3438
#define IDS_WIMD_PROGRAM_OSTRANE            3439
#define IDS_WIMD_PROGRAM_BRINDLE            3440
#define IDS_WIMD_PROGRAM_COPPICE            3441
#define IDS_WIMD_PROGRAM_VARNUM             3442
#define IDS_WIMD_PROGRAM_QFLAUNCHER         3443
#define IDS_WIMD_NOT_SUPPORTED              3444  // "(not supported)", beside 3411
#define IDS_WIMD_FMT_WARN_PATH_TOO_LONG     3445  // "(%d characters)"

// Selected-WIM suitability (3600-3629)
#define IDS_SUIT_ERR_NOT_WINRE              3600
#define IDS_SUIT_WINDOWS_7                  3601  // "(Windows 7)"
#define IDS_SUIT_WINDOWS_80                 3602
#define IDS_SUIT_WINDOWS_81                 3603
#define IDS_SUIT_WINDOWS_10                 3604
#define IDS_SUIT_WINDOWS_11                 3605
#define IDS_SUIT_WINDOWS_UNKNOWN            3606  // "(unknown version)"
#define IDS_SUIT_FMT_ASK_VERSION            3607  // "...WIM version: %s %s" version text, Windows name
#define IDS_SUIT_FMT_ASK_WINDOWS_LINE       3608  // "\n    %s: %d.%d.%d %s"
#define IDS_SUIT_WINDOWS_VERSION            3609  // "Windows version"
#define IDS_SUIT_ARE_YOU_SURE               3610  // "\n\nAre you sure ...?"
#define IDS_SUIT_FMT_LOG_VERSION            3611  // "... (%s)" version text
#define IDS_SUIT_FMT_NOTE_VERSION           3612  // "...  - WIM version: %s %s"
#define IDS_SUIT_FMT_NOTE_WINDOWS_LINE      3613  // "\r\n  - %s: %d.%d.%d %s"
#define IDS_SUIT_FMT_ASK_BUILD              3614  // "...WIM version: %s\nWindows version: %d.%d.%d"
#define IDS_SUIT_FMT_LOG_BUILD              3615  // "... (%s)" version text
#define IDS_SUIT_FMT_NOTE_BUILD             3616  // "...WIM version: %s | Windows version: %d.%d.%d"
#define IDS_SUIT_FMT_ASK_ARCH               3617  // "...\n\n%s: %s\n%s: %s"
#define IDS_SUIT_WIM_ARCHITECTURE           3618
#define IDS_SUIT_WINDOWS_ARCHITECTURE       3619
#define IDS_SUIT_FMT_LOG_ARCH               3620  // "... (%s)" architecture text
#define IDS_SUIT_FMT_NOTE_ARCH              3621  // "...\r\n  - %s: %s | %s: %s"
#define IDS_SUIT_CAPTION_WARNING            3622  // "Warning"

// WinRE search (3630-3699)
#define IDS_WRS_INSTRUCTION                 3630
#define IDS_WRS_SEARCH                      3631  // the button's two texts
#define IDS_WRS_STOP                        3632
#define IDS_WRS_CLOSE                       3633  // the Close button's two texts
#define IDS_WRS_CANCEL                      3634
#define IDS_WRS_COLUMN_FILE                 3635
#define IDS_WRS_COLUMN_TYPE                 3636
#define IDS_WRS_COLUMN_VERSION              3637
#define IDS_WRS_COLUMN_LOCATION             3638
#define IDS_WRS_UNKNOWN                     3639  // "(unknown)", an empty type or version
#define IDS_WRS_SEARCHING                   3640
#define IDS_WRS_STOPPED                     3641
#define IDS_WRS_FINISHED                    3642
#define IDS_WRS_ERR_NO_SELECTION            3643
#define IDS_WRS_CAPTION_ERROR               3644
#define IDS_WRS_ADOPTED                     3645
#define IDS_WRS_CAPTION_SEARCH              3646  // "WinRE Search"
#define IDS_WRS_COPY_ADOPTED                3647
#define IDS_WRS_COPY_DONE                   3648
#define IDS_WRS_COPY_CANCELED               3649
#define IDS_WRS_CAPTION_COPY                3650  // "WIM Copy"
#define IDS_WRS_COPY_CANCELED_LOG           3651
#define IDS_WRS_COPYING                     3652
#define IDS_WRS_FMT_SOURCE                  3653  // "Source WIM: %s"
#define IDS_WRS_FMT_DESTINATION             3654  // "Destination: %s"
#define IDS_WRS_ERR_COPY                    3655
#define IDS_WRS_FMT_ERR_COPY                3656  // "%s (%s, 0x%X)" error text, source, system error
#define IDS_WRS_COMPARE_STARTED             3657
#define IDS_WRS_ERR_COMPARE                 3658
#define IDS_WRS_DELETING_CANCELED           3659
#define IDS_WRS_COPY_COMPLETED              3660
#define IDS_WRS_TXT_HEADING                 3661  // the details file beside a copy
#define IDS_WRS_TXT_FMT_FILE                3662
#define IDS_WRS_TXT_FMT_SOURCE              3663
#define IDS_WRS_TXT_FMT_TYPE                3664
#define IDS_WRS_TXT_FMT_VERSION             3665
#define IDS_WRS_TXT_FMT_SERVICE_PACK        3666
#define IDS_WRS_TXT_FMT_ARCHITECTURE        3667
#define IDS_WRS_TXT_PROGRAMS                3668
#define IDS_WRS_TXT_FMT_CORVANE             3669
#define IDS_WRS_TXT_FMT_OSTRANE             3670
#define IDS_WRS_TXT_FMT_BRINDLE             3671
#define IDS_WRS_TXT_FMT_COPPICE             3672
#define IDS_WRS_TXT_FMT_VARNUM              3673
#define IDS_WRS_TXT_FMT_QFLAUNCHER          3674
#define IDS_WRS_TXT_NOT_SUPPORTED           3675
#define IDS_WRS_TXT_ERROR                   3676
#define IDS_WRS_ERR_REPLACE                 3677  // "... (0x%X)": the verified copy could not replace number 999
// WinRE extraction from Windows media (3700-3799)
#define IDS_EXT_LOG_GET_INDEXES             3701
#define IDS_EXT_LOG_START                   3702
#define IDS_EXT_ERR_WINDOWS10               3703
#define IDS_EXT_ERR_FUNCTIONS               3704
#define IDS_EXT_ERR_NO_SOURCE               3705
#define IDS_EXT_FMT_SOURCE                  3706  // "Windows source file: %s"
#define IDS_EXT_SOURCE_NOT_FOUND_LINE       3707
#define IDS_EXT_FMT_ERR_FILE_NOT_FOUND      3708  // "Error: File not found (%s)"
#define IDS_EXT_ERR_SOURCE_NOT_FOUND        3709
#define IDS_EXT_ERR_DISM_INIT               3710
#define IDS_EXT_FMT_RESULT                  3711  // "%s (%d)"
#define IDS_EXT_MOUNTING_ISO                3712
#define IDS_EXT_ERR_OPEN_ISO                3713
#define IDS_EXT_ERR_ATTACH_ISO              3714
#define IDS_EXT_ERR_PHYSICAL_PATH           3715
#define IDS_EXT_ERR_VOLUME                  3716
#define IDS_EXT_FMT_VOLUME                  3717  // "Volume mount point for ISO: %s"
#define IDS_EXT_FMT_CODE                    3718  // "%s (0x%X)"
#define IDS_EXT_FMT_TWO_CODES               3719  // "%s (0x%X,0x%X)"
#define IDS_EXT_ERR_NO_INSTALL_WIM          3720
#define IDS_EXT_ERR_READ_INDEXES            3721
#define IDS_EXT_FMT_DISM_FAILURE            3722  // "%s (%d,0x%X,0x%X)"
#define IDS_EXT_ERR_NO_INDEX                3723
#define IDS_EXT_ERR_DETACH                  3724
#define IDS_EXT_INDEX_NAMES_COMPLETE        3725  // "INDEX_NAMES_COMPLETE"
#define IDS_EXT_ERR_FREE_SPACE              3726
#define IDS_EXT_EXPORTING                   3727
#define IDS_EXT_FMT_EXPORTING_LOG           3728  // "%s (%d,%s)"
#define IDS_EXT_ERR_EXPORT                  3729
#define IDS_EXT_EXPORTED                    3730
#define IDS_EXT_DISABLE_CANCEL              3731  // "DisableCancel"
#define IDS_EXT_FMT_WARN_STALE_CHECK        3732
#define IDS_EXT_FMT_MOUNT_IN_USE            3733
#define IDS_EXT_PERFORMING_CLEANUP          3734
#define IDS_EXT_FMT_WARN_STALE_UNMOUNT      3735
#define IDS_EXT_FMT_WARN_CLEANUP            3736
#define IDS_EXT_FMT_MOUNTING                3737  // "Mounting %s image"
#define IDS_EXT_WINDOWS                     3738  // "Windows"
#define IDS_EXT_FMT_ERR_MOUNT               3739
#define IDS_EXT_FMT_ASK_MOUNT               3740  // image name, mount folder
#define IDS_EXT_CAPTION_MOUNT               3741
#define IDS_EXT_USER_PROMPT                 3742
#define IDS_EXT_USER_CANCEL                 3743
#define IDS_EXT_USER_RETRY                  3744
#define IDS_EXT_MOUNTED                     3745
#define IDS_EXT_EXTRACTING                  3746
#define IDS_EXT_TXT_HEADING                 3747
#define IDS_EXT_TXT_FMT_FILE                3748
#define IDS_EXT_TXT_FMT_SOURCE              3749
#define IDS_EXT_TXT_FMT_INDEX               3750
#define IDS_EXT_TXT_FMT_VERSION             3751
#define IDS_EXT_TXT_FMT_SERVICE_PACK        3752
#define IDS_EXT_TXT_FMT_ARCHITECTURE        3753
#define IDS_EXT_EXTRACTED                   3754
#define IDS_EXT_ERR_COPY                    3755
#define IDS_EXT_ERR_NO_WINRE                3756
#define IDS_EXT_FMT_UNMOUNTING              3757
#define IDS_EXT_FMT_ERR_UNMOUNT             3758
#define IDS_EXT_FMT_ASK_UNMOUNT             3759  // image name, mount folder
#define IDS_EXT_CAPTION_UNMOUNT             3760
#define IDS_EXT_UNMOUNTED                   3761
#define IDS_EXT_ABORTED                     3762
#define IDS_EXT_FAILED                      3763
#define IDS_EXT_WARNINGS                    3764
#define IDS_EXT_LOCATION                    3765  // "WinRE WIM location:"
#define IDS_EXT_SUCCESS                     3766
#define IDS_EXT_ASK_CANCEL                  3767
#define IDS_EXT_CAPTION_CONFIRM             3768
#define IDS_EXT_CANCELED_WAIT               3769
#define IDS_EXT_WAITING                     3770
#define IDS_EXT_AUTO_SELECT                 3771
#define IDS_EXT_FMT_COMBO                   3772  // "%d - %s (%0.2f GB)"
#define IDS_EXT_CLOSE                       3773
#define IDS_EXT_CANCEL                      3774
#define IDS_EXT_X64                         3775
#define IDS_EXT_X86                         3776

// Settings pages (5400-5699).
#define IDS_SET_CAPTION                5400  // "Settings"
#define IDS_SET_OK                     5401
#define IDS_SET_HELP                   5402
#define IDS_SET_CANCEL                 5403
#define IDS_SET_RES_MAX                5410  // resolution entry 0; 5411-5422 entries 1-12
#define IDS_SET_RES_FIRST              5411
#define IDS_SET_WIFI_BOTH              5430
#define IDS_SET_WIFI_SYSTEM            5431
#define IDS_SET_WIFI_FILES             5432
#define IDS_SET_CURSOR_DEFAULT         5433  // 5433-5437 the cursor types
#define IDS_SET_FMT_CURSOR_SIZE        5438  // "%d%%"
#define IDS_SET_EDITING_STARTNET       5439
#define IDS_SET_FMT_ASK_CREATE_SCRIPT  5440  // "The %s script does not exist. ..." with the file name
#define IDS_SET_FMT_CREATE_SCRIPT      5441  // "Create %s script"
#define IDS_SET_FMT_EDITING_SCRIPT     5442  // "The %s file is open for editing. ..."
#define IDS_SET_TEMPLATE_INIT          5450  // comment lines, "\n" between them; "\n\n" an empty line
#define IDS_SET_TEMPLATE_RUN           5451
#define IDS_SET_TEMPLATE_BUILD         5452
#define IDS_SET_TEMPLATE_AUTORUN       5453
#define IDS_SET_TEMPLATE_ADD_COMMANDS  5454
#define IDS_SET_ECHO_INIT              5455
#define IDS_SET_ECHO_RUN               5456
#define IDS_SET_ECHO_BUILD             5457
#define IDS_SET_ECHO_AUTORUN           5458
#define IDS_SET_EDITING_LAUNCHER       5460
#define IDS_SET_UPDATE_AUTOMATIC       5461
#define IDS_SET_UPDATE_ASK             5462
#define IDS_SET_STYLE_DEFAULT          5463
#define IDS_SET_STYLE_SMALL            5464
#define IDS_SET_UPDATE_WARNING         5465  // 5465 + " " + 5466
#define IDS_SET_UPDATE_WARNING_DETAIL  5466
#define IDS_SET_UPDATE_WARNING_CAPTION 5467
#define IDS_SET_ERR_BACKUP_FOLDER      5470
#define IDS_SET_ERR_BACKUP_CAPTION     5471  // "Error: Backup Folder"
#define IDS_SET_BROWSE_CORVANE         5475  // folder browser titles, kinds 0-4
#define IDS_SET_BROWSE_OSTRANE         5476
#define IDS_SET_BROWSE_VARNUM          5477
#define IDS_SET_BROWSE_KIT             5478
#define IDS_SET_BROWSE_CVW_BACKUP      5479
#define IDS_SET_CHECKING               5480  // "Checking..."
#define IDS_SET_NOT_FOUND              5481
#define IDS_SET_KIT_INCOMPLETE         5482
#define IDS_SET_FMT_KIT                5483  // "%s, version %s" kit name, dism.exe version
#define IDS_SET_WIM_NOT_FOUND          5484  // "(not found)"
#define IDS_SET_WIM_ERROR              5485  // "(error)"
#define IDS_SET_WIM_NOT_CHECKED        5486  // "(unknown, not checked)"
#define IDS_SET_WIM_NO_FILE            5487  // "(no file)"
#define IDS_SET_LINK_INSTALLED_DETAILS 5488  // with the link's markup
#define IDS_SET_LINK_SELECTED_DETAILS  5489
#define IDS_SET_INSTALLED_NOT_FOUND    5490
#define IDS_SET_NO_WIM_SELECTED        5491
#define IDS_SET_BOOT_FILES_AUTO        5492  // 5492-5495 the boot files entries
#define IDS_SET_ALLOW_REPLACE_1        5496  // 5496 + "\n\n" + 5497 + "\n\n" + 5498
#define IDS_SET_ALLOW_REPLACE_2        5497
#define IDS_SET_ALLOW_REPLACE_3        5498

// Boot WIM (4000-4399)
#define IDS_BW_STARTING                  4000
#define IDS_BW_ERR_REQUIRES_WIN7         4001
#define IDS_BW_ERR_FUNCTIONS             4002
#define IDS_BW_READING_BCD               4003
#define IDS_BW_REMOVING_SEQUENCE         4004
#define IDS_BW_REMOVING_ENTRY            4005
#define IDS_BW_REMOVING_DEVICE           4006
#define IDS_BW_VERIFYING                 4007
#define IDS_BW_PREPARING                 4008
#define IDS_BW_BOOTING                   4009
#define IDS_BW_FMT_ENTRY_FOUND           4010  // "BOOTWIM BCD entry found: %s"
#define IDS_BW_ERR_SEQUENCE_REMOVE       4011
#define IDS_BW_SEQUENCE_REMOVED          4012
#define IDS_BW_ENTRY_NOT_FOUND           4013
#define IDS_BW_ERR_DELETE_ENTRY          4014
#define IDS_BW_ENTRY_DELETED             4015
#define IDS_BW_FMT_DEVICE_FOUND          4016  // "BOOTWIM BCD device options entry found: %s"
#define IDS_BW_ERR_DELETE_DEVICE         4017
#define IDS_BW_DEVICE_DELETED            4018
#define IDS_BW_DEVICE_NOT_FOUND          4019
#define IDS_BW_ERR_DELETING_ENTRIES      4020
#define IDS_BW_ERR_ENTRIES_INCOMPLETE    4021
#define IDS_BW_ENTRIES_DELETED           4022
#define IDS_BW_ENTRIES_NOT_FOUND         4023
#define IDS_BW_ERR_NO_WIM                4024
#define IDS_BW_USAGE_HINT                4025
#define IDS_BW_FMT_FULL_WIM              4026  // "Full path of WIM file: %s"
#define IDS_BW_ERR_WIM_NOT_FOUND         4027
#define IDS_BW_WIM_NOT_FOUND_DETAIL      4028
#define IDS_BW_FMT_ERR_FILE_NOT_FOUND    4029  // "Error: File not found (%s)"
#define IDS_BW_ERR_CORVANE_NOT_FOUND     4030
#define IDS_BW_ERR_CORVANE_VERSION       4031
#define IDS_BW_ERR_CONFIG_FILE           4032
#define IDS_BW_ERR_DISM_INIT             4033
#define IDS_BW_ERR_INVALID_WIM           4034
#define IDS_BW_FMT_WIM_VERSION           4035  // "WIM file version: %d.%d.%d"
#define IDS_BW_ERR_READ_BCD              4036
#define IDS_BW_FMT_ERROR_CODE            4037  // "%s (%d)"
#define IDS_BW_ERR_CREATE_ENTRY          4038
#define IDS_BW_ERR_CREATE_DEVICE         4039
#define IDS_BW_ERR_COPY_SDI              4040
#define IDS_BW_ERR_ADD_SEQUENCE          4041
#define IDS_BW_CONFIGURED                4042
#define IDS_BW_USER_PROMPT               4043
#define IDS_BW_USER_RESTART              4044
#define IDS_BW_USER_NO_RESTART           4045
#define IDS_BW_USER_CLEAR                4046
#define IDS_BW_DONE                      4047
#define IDS_BW_FMT_BOOTING               4048  // "Booting WIM file: %s"
#define IDS_BW_FMT_SHUTDOWN_CVW_PARAM    4049  // "A system restart has been initiated to perform an Corvane operation in %s."
#define IDS_BW_FMT_SHUTDOWN_CVW          4050  // "QFWinPE/RE Builder has initiated a system restart to boot %s."
#define IDS_BW_SHUTDOWN_PLAIN            4051
#define IDS_BW_FMT_RESTART_DELAY         4052  // "Restarting in %d seconds."
#define IDS_BW_RESTART_INITIATED         4053
#define IDS_BW_SUMMARY_WIM               4054
#define IDS_BW_FULL_PATH                 4055
#define IDS_BW_SUMMARY_RUN               4056
#define IDS_BW_ERR_OPEN_DRIVE            4057
#define IDS_BW_ERR_DRIVE_TYPE            4058
#define IDS_BW_FMT_PARTITION             4059  // "Partition information: T:%d,B:0x%X,%s"
#define IDS_BW_ERR_UNSUPPORTED_DRIVE     4060
#define IDS_BW_FMT_DRIVE_REASON          4061  // "%s (T:%d,B:0x%X,%s,%d)"
#define IDS_BW_ERR_RUN_NOT_SPECIFIED     4062
#define IDS_BW_FMT_RUN_PATH              4063  // "Path of Run script/command file: %s"
#define IDS_BW_FMT_RUN_FULL              4064  // "Full path of Run script/command file: %s"
#define IDS_BW_FMT_RUN_VOLUME            4065  // "Volume path of Run script/command file: %s"
#define IDS_BW_FMT_ERR_RUN_GUID          4066  // "Error: Unable to get volume GUID for Run script/command file path (%d)"
#define IDS_BW_RUN_NOT_FOUND             4067
#define IDS_BW_FMT_TEXT_AND_FILE         4068  // "%s (%s)"
#define IDS_BW_RUN_TYPE                  4069
#define IDS_BW_MATCHING_LETTERS          4070
#define IDS_BW_ERR_WINDOWS_REFERENCE     4071
#define IDS_BW_ERR_SAVE_WINDOWS          4072
#define IDS_BW_ERR_SAVE_CVW              4073
#define IDS_BW_FMT_ERR_CVW_GUID          4074  // "Error: Unable to get volume GUID for Corvane installation (%d)"
#define IDS_BW_ERR_SAVE_CONFIG           4075
#define IDS_BW_ERR_SCRIPT_REFERENCE      4076
#define IDS_BW_ERR_CLEAR_CONFIG          4077
#define IDS_BW_FMT_ERR_LAYOUT            4078  // "Error: Unable to get drive layout for volume (%d)"
#define IDS_BW_FMT_ERR_GEOMETRY          4079  // "Error: Unable to get drive geometry (%d)"
#define IDS_BW_FMT_ERR_RESTART           4080  // "Error: Unable to initiate system restart (%d,0x%X)"
#define IDS_BW_ERR_RESTART               4081
#define IDS_BW_QFWINRE                   4082
#define IDS_BW_TITLE                     4083
#define IDS_BW_TITLE_CVW_BOOTWIM         4084
#define IDS_BW_TITLE_CVW_WINRE           4085
#define IDS_BW_SHOW_DETAILS              4086
#define IDS_BW_HIDE_DETAILS              4087
#define IDS_BW_CLOSE                     4088
#define IDS_BW_CANCEL                    4089
#define IDS_BW_CONFIRM_LEAVE             4090
#define IDS_BW_RESTART                   4091
#define IDS_BW_BOOT_WIM                  4092
#define IDS_BW_RUN_LABEL_IN_WIM          4093
#define IDS_BW_RUN_LABEL                 4094
#define IDS_BW_PAUSED_CAPTION            4095
#define IDS_BW_PAUSED_TEXT               4096
#define IDS_BW_FMT_NOTEPAD               4097  // "notepad.exe "%s""
#define IDS_BW_CVW_BOOTWIM_REQUIRED      4098
#define IDS_BW_CVW_WINRE_REQUIRED        4099
#define IDS_BW_FILTER_WIM                4100
#define IDS_BW_FILTER_RUN                4101
