/*
 * Holds the program-wide answer list in one function-local static.
 */
#include "PromptAnswers.h"

QStringList &PromptAnswers::list()
{
    static QStringList answers;
    return answers;
}
