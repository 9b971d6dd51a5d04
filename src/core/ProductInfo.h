#pragma once

#include <QString>

// The product information file "qorvprod.inf" in the program folder:
// section "Product", keys "RegistryRoot" and "Version".
class ProductInfo
{
public:
    // Reads a key of the [Product] section of the file; missing file or key gives "".
    // Values longer than 254 characters read as "" (the original buffer held 255 bytes).
    static QString read(const QString &infFile, const QString &key);
    static QString infPath();
    static QString registryRoot();
    static QString version();
    // "Software\Qorv\" + RegistryRoot + "\", formed once.
    static QString basePath();
};
