#pragma once

#include <QString>

class CommandTokens;
class Dataset;
class OutputDocument;

// The procedures that make table items from the working data set: FREQUENCIES, DESCRIPTIVES,
// CROSSTABS, MEANS, CORRELATIONS and LIST,
// and the chart items of FREQUENCIES and GRAPH. Every one honours the filter and the frequency
// weight and leaves out missing values as its tables say. A command it cannot run is an error
// with the place; nothing is added to the output then.
class Procedures
{
public:
    // from: the first token after the command name. False with the reason on an error.
    static bool frequencies(const CommandTokens &c, qsizetype from, const Dataset &data,
                            OutputDocument *out, QString *error);
    static bool descriptives(const CommandTokens &c, qsizetype from, Dataset &data,
                             OutputDocument *out, QString *error);
    static bool crosstabs(const CommandTokens &c, qsizetype from, const Dataset &data,
                          OutputDocument *out, QString *error);
    static bool means(const CommandTokens &c, qsizetype from, const Dataset &data,
                      OutputDocument *out, QString *error);
    static bool correlations(const CommandTokens &c, qsizetype from, const Dataset &data,
                             OutputDocument *out, QString *error);
    // GRAPH: one chart item (bar, grouped bar, pie, histogram, scatterplot or line).
    static bool graph(const CommandTokens &c, qsizetype from, const Dataset &data,
                      OutputDocument *out, QString *error);
    static bool list(const CommandTokens &c, qsizetype from, const Dataset &data,
                     OutputDocument *out, QString *error);
};
