#pragma once

// Ids of string-table texts that the program reports or shows by name.
namespace MessageId {
inline constexpr int PromptsCaption = 25;    // "User Prompts for"
inline constexpr int FileNotFound = 36;      // "file cannot be found. ..."
inline constexpr int AlreadyRunning = 39;    // "Qorv Jobwright is already running."
inline constexpr int NoSyntaxFiles = 40;     // "At least one syntax file must be given ..."
inline constexpr int CannotOpenFile = 46;    // "Error opening file."
inline constexpr int BusyCaption = 98;       // "Application Busy"
inline constexpr int BusyText = 99;          // "The Qorv Jobwright is disabled while ..."
inline constexpr int RunNeedsFileName = 120; // "When using the -r or -s flag, ..."
inline constexpr int NoDefaultPrinter = 132; // "There is no default printer. ..."
inline constexpr int CannotSaveOutput = 163; // "Unable to save Qorv output file. ..."
inline constexpr int CannotStartApplication = 301;
inline constexpr int CannotConnect = 302;
inline constexpr int CannotLoadDataEditor = 303;
inline constexpr int SyntaxFailed = 304;
inline constexpr int CannotRegister = 305;
} // namespace MessageId
