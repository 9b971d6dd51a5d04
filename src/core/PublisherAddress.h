#pragma once

#include <QString>

// Where the publishing server is, as the settings say: with the publishing plug-in flag set
// ("PublishtoWeb" of the maker-level key "Publish to Web"), the user's "PublisherURL" under
// "OutputViewer\Publish to Web", else the maker-level one. The program and the statistics
// application find the server the same way.
class PublisherAddress
{
public:
    struct Lookup
    {
        bool pluginFlag = false; // "PublishtoWeb" reads true
        QString address;         // "" when none was found
    };

    static Lookup lookUp();
    // A settings text as a flag: "True" in any case, or a non-zero number.
    static bool toBoolean(const QString &value);
};
