#pragma once

#include <QString>

// The publish settings of one job.
struct PublishRecord
{
    qint16 objectsCode = 6; // 1 document, 2 no notes, 3 tables, 4 tables no notes, 6 nothing
    QString tableMode = QStringLiteral("0"); // "1" interactive, "0" static
    qint16 allLayers = 0;                    // 1 layers as separate tables
    QString configGuid;
    QString userId;
    QString password; // kept in memory only
    QString authentication;

    // The defaults from the settings (ResetPublishSettings).
    static PublishRecord defaults();
};
