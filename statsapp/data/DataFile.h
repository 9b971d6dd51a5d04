#pragma once

#include <QString>

class Dataset;

// The application's own data file (.qsd): an SQLite database that any SQLite client reads.
//   qsd_info(key, value)              format "qsd 1", cases, weight and filter variables
//   qsd_variables(position, name, type, format, label, missing)
//                                     type "numeric" or "string"; format "F8.2" or "A10";
//                                     missing: user-missing values as JSON, e.g.
//                                     {"values":[9],"range":[90,99]} or {"strings":["x"]}
//   qsd_value_labels(variable, value, label)
//   qsd_cases(case_number, "<name>", ...)  one column a variable in dictionary order:
//                                     REAL (NULL for system-missing) or TEXT
// Saving writes a new file beside the target and renames it over the target, so a failed
// save leaves the old file as it was.
class DataFile
{
public:
    static bool save(const Dataset &data, const QString &path, QString *error);
    static bool load(const QString &path, Dataset *data, QString *error);
};
