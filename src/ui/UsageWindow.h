// The usage window: the command-line usage as formatted text in a modeless
// dialog with its own message loop.
#pragma once
#include <windows.h>

#include <string>

#include "app/UsageText.h"

namespace qf {

// The module that holds a dialog template: the language library when it
// has the dialog, else the program.
HMODULE DialogModule(int dialogId);

// A numbered text of the current language as UTF-8.
std::string UsageTextUtf8(int number);

// Shows rich text (UTF-8, without its closing "}") until the user closes
// the window; false when the window could not be made.
bool ShowUsage(const std::string& richText);

// Builds the usage from the current language's texts and shows it.
bool ShowUsage(UsageVariant variant, bool withError);

}  // namespace qf
