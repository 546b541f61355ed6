// Names of the numbered texts (104-1093). Blocks by subsystem, so that each
// part of the program adds its texts without renumbering another's:
//   104-149 start-up and shutdown      150-249 log and program settings
//   250-299 host probe and workers     300-449 command line and usage
//   450-599 process runner, DISM, WIM information
//   600-699 discovery                  700-1093 build, modes, tools, user interface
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
