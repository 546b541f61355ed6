// Ids of icons, dialogs, controls and menus (texts are in TextIds.h).
#pragma once

#define IDI_PROGRAM 101
