/*
 * Looks up fixed English texts by numeric id in a constant array kept in ascending id order, so a
 * binary search finds each one. A compile-time check stops the build when that order is broken.
 * Each public method goes through find: contains only asks whether a row exists, raw turns its
 * bytes into a QString, text trims that, and textOrTitle falls back to the text of id 10 when the
 * result is empty. The ids have gaps (112, and 123 to 129, for example), and an id in a gap
 * behaves like any other undefined id. Nothing changes after start, so calls may come in any
 * order.
 */
#include "StringTable.h"

#include <algorithm>
#include <iterator>

namespace {
// One row of the table, kept a plain aggregate so that the whole array can be constexpr and its
// order checked while compiling.
struct Entry
{
    // The search key. is_sorted with a strict less-than lets two rows share an id; lower_bound
    // then stops at the first of them, so a later row with the same id would never be returned.
    int id;
    // A NUL-terminated text that raw() reads as Latin-1, one character for each byte. Escapes such
    // as the "\r\n" inside id 132 stay in the text, because trimming only touches the ends.
    const char *text;
};

// Sorted by id. Texts are kept byte for byte as the product has always shown them, typos
// and trailing blanks included: menus and messages elsewhere are compared against them.
constexpr Entry Table[] = {
    {4, "About Qorv Jobwright"},
    {5, "Qorv Jobwright"},
    {6, "Copyright (C) 2026 Qorv. All rights reserved."},
    {7, "Create Folder"},
    {8, "Current Folder"},
    {9, "Name:"},
    {10, "Qorv Jobwright"},
    {11, "Specify Output Folder"},
    {12, "&New Folder"},
    {13, "Printing Production job"},
    {14, "Printing to default printer..."},
    {15, "Creator/owner:"},
    {16, "Syntax Files:"},
    {17, "Comments:"},
    {18, "Exported Chart Format:"},
    {19, "&Add..."},
    {20, "&Remove"},
    {21, "Print output on completion of job"},
    {22, "Folder for output"},
    {23, "&Browse..."},
    {24, "&User Prompts..."},
    {25, "User Prompts for"},
    {26, "Qorv Running..."},
    {27, "Qorv is Running Please Wait..."},
    {28, "User Prompts"},
    {29, "Macro Symbol"},
    {30, "Prompt"},
    {31, "Default"},
    {32, "Enclose Value in Quotes?"},
    {33, "Try Again."},
    {34, "The Macro Symbol column cannot be left blank."},
    {35, "The Maximum number of rows has been reached."},
    {36, "file cannot be found. Make sure that the correct path and filename are given."},
    {37, "There are already two copies of this file open. A thrid copy cannot be opened."},
    {38, "is not a valid Jobwright file.  Cannot open this file."},
    {39, "Qorv Jobwright is already running."},
    {40, "At least one syntax file must be given in order to run the production job."},
    {41, "Qorv is already running. Please exit Qorv and run the production job again."},
    {42, "The path does not exist. Make sure that the correct path is given."},
    {43, "is not available. The device is not ready."},
    {44, "file already exists. Replace existing file?"},
    {45,
     "file cannot be accessed. Make sure that you have security privileges on the network drive."},
    {46, "Error opening file."},
    {47, "Save Changes to"},
    {48, "Options"},
    {49, "E-Mail Notification"},
    {50, "On"},
    {51, "Off"},
    {52, "&Address Book..."},
    {53, "&Browse..."},
    {54, "E-Mail Address:"},
    {55, "&Editor for Syntax Files:"},
    {56, "&File"},
    {57, "&New"},
    {58, "&Open Prod. Job...      "},
    {59, "E&xit"},
    {60, "&Help"},
    {61, "Help &Contents             "},
    {62, "&About Runwright..."},
    {63, "-"},
    {64, "Release  "},
    {65, "OK"},
    {66, "Cancel"},
    {67, "Help"},
    {68, "&Save "},
    {69, "Save &As..."},
    {70, "Page Set&up..."},
    {71, "&Print "},
    {72, "&Edit"},
    {73, "&Undo"},
    {74, "Cu&t"},
    {75, "&Copy"},
    {76, "&Paste"},
    {77, "&Delete"},
    {78, "Select &All"},
    {79, "&Options..."},
    {80, "&Run"},
    {81, "&Production Job"},
    {82, "&Windows"},
    {83, "&Cascade"},
    {84, "&Arrange Icons"},
    {85, "&Edit..."},
    {86, "Qorv Application Mode"},
    {87, "&Show Qorv when running"},
    {88, "&Leave Qorv open at completion of job"},
    {89, "&Close Qorv at completion of job"},
    {90, "Yes"},
    {91, "No"},
    {92, "Don't export"},
    {93, "Notepad.exe"},
    {94, "QORVJob"},
    {95, "Open Production Job"},
    {96, "COPY OF "},
    {97, "Printing the Production Job File"},
    {98, "Application Busy"},
    {99, "The Qorv Jobwright is disabled while a job is running"},
    {100, "Save As Production Job"},
    {101, "QORVJob1"},
    {102, "Qorv Production Job (*.qpj)|*.qpj|All Files(*.*)|*.*"},
    {103, "Attach Qorv Syntax File"},
    {104, "Qorv Production Syntax Editor (*.exe)|*.exe|All Files(*.*)|*.*"},
    {105, "Qorv Jobwright Syntax Editor"},
    {106, "Windows Metafile (*.wmf)"},
    {107, "Enhanced Metafile (*.emf)"},
    {108, "Encapsulated Postscript (*.eps)"},
    {109, "Windows Bitmap (*.bmp)"},
    {110, "Tagged Image File (*.tif)"},
    {111, "Macintosh PICT (*.pct)"},
    {113, "Qorv Syntax (*.qsy)|*.qsy|All Files (*.*)|*.*"},
    {114, "&Close"},
    {115, "Please enter \"y\" or \"n\"."},
    {116, "The Macro Symbol must start with an \"@\".  Make sure the symbol used in your syntax "
          "file starts with an \"@\" as well."},
    {117, "While an Qorv job is running, the Jobwright will be minimized.  This facility will "
          "automatically be restored when the job has completed."},
    {118, "Don't show this alert again"},
    {119, "Running Qorv"},
    {120, "When using the -r or -s flag, a filename must also be specified."},
    {121, "is a read-only file."},
    {122, "is a read-only directory. Select another directory for saving output."},
    {130, "No editor has been found.  Please choose a text editor in the Edit>Options dialog."},
    {131, "Invalid command line parameter.  Valid parameters are -r, -s, -x=\"<Server>\", "
          "-n=<PortNumber>, -d=\"<DomainName>\", -u=\"<UserID>\", and -p=\"<UserPassword>\"."},
    {132, "There is no default printer.  \r\nTo intall and select a default printer, click the "
          "Start button, point to Settings, click Printers, and then double-click Add Printer"},
    {133, "E&xport Options..."},
    {134, "Export Options"},
    {135, "Export Format"},
    {136, "Image Format"},
    {137, "Export:"},
    {138, "File Type:"},
    {139, "Output Document"},
    {140, "Output Document (No Charts)"},
    {141, "Charts Only"},
    {142, "HTML file (*.htm)"},
    {143, "Text file (*.txt)"},
    {144, "Nothing"},
    {145, "Can't open file with default text editor. A different text editor may be able to "
          "complete this operation."},
    {146, "A different text editor may be able to complete this operation"},
    {147, "MS Sans Serif"},
    {148, "New"},
    {149, "Open"},
    {150, "Save"},
    {151, "Run"},
    {152, "Print"},
    {153, "Undo"},
    {154, "Cut"},
    {155, "Copy"},
    {156, "Paste"},
    {157, "Delete"},
    {158, "8"},
    {159, "Output Type"},
    {160, "&Viewer"},
    {161, "&Zavod Idezuv"},
    {163, "Unable to save Qorv output file. Make sure disk is not full and disk is loaded."},
    {164, "already exists and is read-only. Select a different file name."},
    {165, "&Remote Server"},
    {166, "Server &Name"},
    {167, "&Domain Name:"},
    {168, "&User ID:"},
    {169, "&Password:"},
    {170, "&Publish to Web..."},
    {171, "Publish to Web"},
    {172, "Publish:"},
    {173, "P&ublish Tables as"},
    {174, "&Interactive"},
    {175, "&Static"},
    {176, "T&able Layers"},
    {177, "Publish only the visible &layer"},
    {178, "Publish layers as separate &tables"},
    {179, "&Configure"},
    {180, "Output Document"},
    {181, "Output Document (No Notes)"},
    {182, "Tables Only"},
    {183, "Tables Only (No Notes)"},
    {184, "Charts Only"},
    {185, "Nothing"},
    {186, "Lumora Web Server Login"},
    {187, "&User Name:"},
    {188, "&Password:"},
    {189, "Excel file (*.xls)"},
    {190, "Word/RTF file (*.doc)"},
    {191, "PowerPoint file (*.ppt)"},
    {199, "Syntax Input Format"},
    {200, "&Interactive"},
    {201, "Batc&h"},
    {209, "Syntax Error Behavior"},
    {210, "Conti&nue processing after errors"},
    {211, "Sto&p processing after an error"},
    {300, "General error running syntax job."},
    {301, "Unable to start DARERUR.EXE application."},
    {302, "Unable to connect to Qorv server.  Please make sure you have specified a valid Domain, "
          "Server, User ID, and Password."},
    {303, "Unable to load Qorv Data Editor document window."},
    {304, "Error occurred while executing syntax."},
    {305, "Error re-registering Qorv type libraries for this version of Runwright."},
    {306, "Error loading Lumora Web server URL from the registry.  Please reinstall the \"Publish "
          "to the Web\" plugin to solve this problem (the plugin is available over the Lumora Web "
          "Server).  If after this, you are still unable to publish, contact your Lumora Web "
          "server administrator."},
    {307, "Internal Error: Unable to generate unique identifier (GUID) necessary for communicating "
          "with Lumora Web server."},
    {308, "Unable to open a connection to the Lumora Web server.  Please consult your Lumora Web "
          "server administrator.  Possible problems: 1) The server is NOT running.  2) Your client "
          "installation is NOT properly setup.  3)  Your machine's connectivity is NOT properly "
          "configured."},
    {309, "Unable to communicate with Lumora Web server.  Please consult your Lumora Web server "
          "administrator.  Possible problems: 1) The server is NOT running.  2) Your client "
          "installation is NOT properly setup.  3)  Your machine's connectivity is NOT properly "
          "configured."},
    {310, "A configuration file was not created.  In order to publish correctly, you need to "
          "return to 'Configure' and complete all of the steps in the configuration setup.  If you "
          "beleive you did complete all of the steps in the configuration setup please contact "
          "your system administrator."},
    {311, "Invalid user ID and/or password specified.  Please try again."},
    {312, "Internal Error: Unable to generating authentication information.  Please ensure you "
          "have the Qorv client is properly installed and retry."},
    {313, "Unrecognized response returned from Lumora Web server.  Please consult your Lumora Web "
          "server administrator.  Possible problems: 1) The server is NOT running.  2) Your client "
          "installation is NOT properly setup.  3)  Your machine's connectivity is NOT properly "
          "configured."},
    {314, "Internal Error: Unable to close connection to Lumora Web server."},
    {315, "Please specify user name."},
    {316, "(Publish of documents to the Lumora Web server failed)"},
    {317, "(Publish of documents to the Lumora Web server failed.  See output logfile for more "
          "details.)"},
    {318, "(Detailed information about failure Publishing documents to the Lumora Web)"},
    {319, "Excel Export"},
    {320, "Charts are not included in the Excel export"},
    {321, "Don't show this again"},
};

// When a row is added out of order, the build fails here rather than lower_bound silently missing
// ids. This needs std::is_sorted to be usable in a constant expression (C++20).
static_assert(std::is_sorted(std::begin(Table), std::end(Table),
                             [](const Entry &a, const Entry &b) { return a.id < b.id; }));

// Returns a pointer into Table, which lives as long as the program, or nullptr when no row has the
// id.
const Entry *find(int id)
{
    // lower_bound yields the first row whose id is not less than the key: for 14 that is row 14
    // itself, and for the missing 112 it is row 113.
    const auto it = std::lower_bound(std::begin(Table), std::end(Table), id,
                                     [](const Entry &e, int key) { return e.id < key; });
    // Past the end (any id above 321) and a row with another id (a gap such as 112) both mean the
    // id is undefined.
    return (it != std::end(Table) && it->id == id) ? it : nullptr;
}
} // namespace

bool StringTable::contains(int id)
{
    // True for every id that has a row, whatever its text holds.
    return find(id) != nullptr;
}

// The only place where bytes become a QString; text and textOrTitle build on it, so each of their
// calls searches the table again through find.
QString StringTable::raw(int id)
{
    const Entry *e = find(id);
    // An undefined id gives a null QString, which is also empty. A defined id keeps its blanks: id
    // 58 keeps the spaces after "Job...".
    return e ? QString::fromLatin1(e->text) : QString();
}

QString StringTable::text(int id)
{
    // trimmed() drops whitespace only at the two ends: id 64, "Release  ", gives "Release", while
    // the "\r\n" inside id 132 stays.
    return raw(id).trimmed();
}

QString StringTable::textOrTitle(int id)
{
    // Kept in a local, so a defined id costs one search and the fallback costs two.
    const QString t = text(id);
    // The fallback covers an undefined id and also a row whose text trims to nothing. text(112) is
    // "", so textOrTitle(112) returns text(10), "Qorv Jobwright".
    return t.isEmpty() ? text(10) : t;
}
