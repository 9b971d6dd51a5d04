#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// One request of the automation protocol: a method of the object with the given handle
// (0 the application) and its arguments.
struct AutomationRequest
{
    QJsonValue id;
    int object = 0;
    QString method;
    QJsonArray args;
};
